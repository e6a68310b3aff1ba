#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/comparison_tools.h"
#include "platform/detached_program.h"
#include "platform/open_file.h"
#include "platform/shutdown.h"
#include "platform/temporary_folders.h"
#include "tests/support/eventually.h"
#include "tests/support/test_environment.h"

namespace kestrova::platform {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable for one test and puts the old value back.
class ScopedEnvironment {
public:
    // A null value unsets the variable. Only the pointer to the name is kept, so the name must
    // outlive this object, as a literal does.
    ScopedEnvironment(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            // Copied, because changing the environment may invalidate what `getenv` returned. A
            // variable that was not set leaves `old_` empty, and the destructor then unsets it
            // instead of leaving it empty.
            old_ = old;
        }
        if (value == nullptr) {
            ::unsetenv(name);
        } else {
            ::setenv(name, value, 1);
        }
    }
    ~ScopedEnvironment() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    // A copy would put the old value back twice, the first time too early.
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(ShutdownCommandTest, TheSystemsCommandPowersOff) {
    EXPECT_EQ(system_shutdown_command(), (ShutdownCommand{"systemctl", {"poweroff"}}));
}

TEST(ShutdownCommandTest, RunningReportsTheExitStatusOrWhyItCouldNotStart) {
    EXPECT_EQ(run_shutdown_command({"true", {}}), std::nullopt);
    EXPECT_EQ(run_shutdown_command({"sh", {"-c", "exit 3"}}), "sh ended with status 3");
    const auto missing = run_shutdown_command({"kestrova-no-such-tool", {}});
    ASSERT_TRUE(missing.has_value());
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves the system's wording open.
    EXPECT_EQ(missing->rfind("cannot start kestrova-no-such-tool: ", 0), 0u) << *missing;
}

TEST(OpenFileTest, HandsTheFileToXdgOpenWithoutAShell) {
    const fs::path tools = test::make_scratch_dir("tools");
    const fs::path record = tools / "opened.txt";
    // The script writes to a ".part" file and renames it, so once the record exists it is complete
    // and the polling cannot read half of it.
    test::write_file(tools / "xdg-open", "#!/bin/sh\nprintf '%s' \"$1\" > \"" + record.string() +
                                             ".part\" && mv \"" + record.string() + ".part\" \"" +
                                             record.string() + "\"\n");
    ::chmod((tools / "xdg-open").c_str(), 0755);
    // The scratch folder comes first so that the script is found before a real opener; the system
    // folders are still needed for `mv`.
    const ScopedEnvironment path("PATH", (tools.string() + ":/usr/bin:/bin").c_str());

    // A shell would split this name at the spaces and the semicolon and expand `$HOME`.
    const fs::path file = test::make_scratch_dir("logs") / "a log; $HOME.log";
    test::write_file(file, "x");
    EXPECT_EQ(open_with_default_application(file), std::nullopt);
    ASSERT_TRUE(test::eventually([&] { return fs::exists(record); }));
    EXPECT_EQ(test::read_file(record), file.string());
}

TEST(OpenFileTest, SaysWhyWhenNoOpenerCanStart) {
    // The temporary path lives to the end of this declaration, which is enough because `setenv`
    // copies the value.
    const ScopedEnvironment path("PATH", test::make_scratch_dir("empty-path").c_str());
    const auto error = open_with_default_application("/tmp/x.log");
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->rfind("cannot start xdg-open: ", 0), 0u) << *error;
}

// Each tool is taken from the first folder of PATH that holds it as an
// executable file; a tool found nowhere keeps its usual place, /usr/bin.
TEST(ComparisonToolsTest, EachToolIsTakenFromThePathOrElseItsUsualPlace) {
    const fs::path first = test::make_scratch_dir("first");
    const fs::path second = test::make_scratch_dir("second");
    const auto tool = [](const fs::path& file, mode_t mode) {
        test::write_file(file, "#!/bin/sh\n");
        ::chmod(file.c_str(), mode);
    };
    tool(first / "meld", 0644);              // not executable: passed over
    tool(second / "meld", 0755);             // the one found
    fs::create_directory(first / "kdiff3");  // a folder of the name
    tool(second / "kdiff3", 0755);
    // A relative entry names the working folder, which is not the user's
    // choice of program.
    const fs::path working = test::make_scratch_dir("working");
    tool(working / "kompare", 0755);
    const fs::path saved = fs::current_path();
    fs::current_path(working);
    const ScopedEnvironment path(
        "PATH", (std::string(".::") + first.string() + ":" + second.string()).c_str());

    const auto tools = default_comparison_tools();
    fs::current_path(saved);
    ASSERT_EQ(tools.size(), 3u);
    EXPECT_EQ(tools[0].name, "Meld");
    EXPECT_EQ(tools[0].program, second / "meld");
    EXPECT_EQ(tools[1].name, "KDiff3");
    EXPECT_EQ(tools[1].program, second / "kdiff3");
    EXPECT_EQ(tools[2].name, "Kompare");
    EXPECT_EQ(tools[2].program, fs::path("/usr/bin/kompare"));
}

TEST(DetachedProgramTest, PassesEveryArgumentAsOneWordAndDoesNotWait) {
    const fs::path tools = test::make_scratch_dir("tools");
    const fs::path record = tools / "arguments.txt";
    // Prints each argument on a line of its own, then lingers: the call
    // must return while the tool still runs.
    const fs::path tool = tools / "compare tool";
    test::write_file(tool, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + record.string() +
                               ".part\" && mv \"" + record.string() + ".part\" \"" +
                               record.string() + "\"\nsleep 5\n");
    ::chmod(tool.c_str(), 0755);

    const fs::path first = "/backup copy/a b;$(x).txt";
    const fs::path second = std::string("/current/caf\xe9 'q'.txt");
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(start_detached(tool, {first, second}), std::nullopt);
    // The tool sleeps for five seconds, so a call that waited for it could not finish within four.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(4));
    ASSERT_TRUE(test::eventually([&] { return fs::exists(record); }));
    EXPECT_EQ(test::read_file(record), first.string() + "\n" + second.string() + "\n");

    // Although nobody waits for the program, a failure to start it still reaches the caller.
    const auto missing = start_detached(tools / "no-such-tool", {first});
    ASSERT_TRUE(missing.has_value());
    EXPECT_NE(missing->find("no-such-tool"), std::string::npos) << *missing;
}

TEST(TemporaryFolderTest, MakesFoldersThatOnlyTheUserCanEnter) {
    const fs::path temporary = test::make_scratch_dir("tmp");
    // Sends the new folder into the scratch area; the old TMPDIR returns when the test ends.
    const ScopedEnvironment tmpdir("TMPDIR", temporary.c_str());
    const auto made = make_temporary_folder("kestrova_compare_");
    ASSERT_TRUE(made.ok()) << made.error;
    struct stat info {};
    ASSERT_EQ(::stat(made.folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST(TemporaryFolderTest, RemovingATreeNeverFollowsALinkOutOfIt) {
    const fs::path outside = test::make_scratch_dir("outside");
    test::write_file(outside / "keep.txt", "keep");
    const fs::path folder = test::make_scratch_dir("compare");
    test::write_file(folder / "sub" / "copy.txt", "x");
    // The link sits one level down, so the removal meets it while descending. Treating it as a
    // folder would delete keep.txt outside the tree.
    fs::create_directory_symlink(outside, folder / "sub" / "link");

    EXPECT_EQ(remove_folder_tree(folder), std::nullopt);
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_EQ(test::read_file(outside / "keep.txt"), "keep");
}

// /tmp is shared: a link of the prefix's name, or another user's folder
// (as root can set up), is never removed or followed.
TEST(TemporaryFolderTest, LeftFoldersThatAreNotTheUsersStay) {
    const fs::path temporary = test::make_scratch_dir("tmp");
    const ScopedEnvironment tmpdir("TMPDIR", temporary.c_str());
    const fs::path outside = test::make_scratch_dir("outside");
    test::write_file(outside / "keep.txt", "keep");
    fs::create_directory_symlink(outside, temporary / "kestrova_compare_link");
    const bool root = ::geteuid() == 0;
    if (root) {
        fs::create_directory(temporary / "kestrova_compare_theirs");
        ASSERT_EQ(::chown((temporary / "kestrova_compare_theirs").c_str(), 65534, 65534), 0);
    }

    EXPECT_EQ(remove_left_temporary_folders("kestrova_compare_").removed, 0u);
    EXPECT_TRUE(fs::is_symlink(temporary / "kestrova_compare_link"));
    EXPECT_EQ(test::read_file(outside / "keep.txt"), "keep");
    EXPECT_EQ(fs::exists(temporary / "kestrova_compare_theirs"), root);
}

}  // namespace
}  // namespace kestrova::platform
