#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/runtime_folder.h"
#include "platform/single_instance.h"
#include "tests/platform/posix/instance_test_support.h"
#include "tests/support/test_environment.h"

namespace kestrova::platform {
namespace {

// Runs a block with one environment variable changed, restoring it after.
class ScopedEnv {
public:
    // A null `value` removes the variable, which is different from setting it to an empty string.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            // Copied at once, because the setenv or unsetenv below may invalidate the pointer that
            // getenv returned.
            saved_ = old;
            had_value_ = true;
        }
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    // Guards on the same variable must be undone in reverse order, which local objects get from
    // the language.
    ~ScopedEnv() {
        if (had_value_) {
            ::setenv(name_, saved_.c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    // A copy would restore the variable a second time, possibly after a later change.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Kept as a pointer, not copied, so the name has to outlive the guard.
    const char* name_;
    std::string saved_;
    // Tells a variable that was unset from one that was set to an empty string; `saved_` is empty
    // in both cases.
    bool had_value_ = false;
};

// Uses the effective user id, so for user 1000 the name is "kestrova-1000".
std::string own_folder_name() {
    return "kestrova-" + std::to_string(::geteuid());
}

TEST(RuntimeFolder, OneFixedPlaceWhateverTheEnvironmentSays) {
    const auto expected = test::isolated_root() / "runtime-base" / own_folder_name();
    const auto our_runtime = test::isolated_root() / "runtime";
    const auto other_tmp = test::make_scratch_dir("other-tmp");
    // XDG_RUNTIME_DIR ours, unset, or not a folder; TMPDIR unset or elsewhere.
    for (const char* xdg : {our_runtime.c_str(), static_cast<const char*>(nullptr), "/dev/null"}) {
        // Three values of XDG_RUNTIME_DIR times two of TMPDIR make six rounds, and the same folder
        // is expected in all six. From the second round on it already exists and must be accepted
        // again.
        for (const char* tmp : {static_cast<const char*>(nullptr), other_tmp.c_str()}) {
            SCOPED_TRACE(std::string("XDG_RUNTIME_DIR=") + (xdg ? xdg : "(unset)") +
                         " TMPDIR=" + (tmp ? tmp : "(unset)"));
            ScopedEnv runtime("XDG_RUNTIME_DIR", xdg);
            ScopedEnv tmpdir("TMPDIR", tmp);
            const auto result = runtime_folder();
            ASSERT_TRUE(result.ok()) << result.error;
            EXPECT_EQ(result.folder, expected);
            struct stat info {};
            // lstat does not follow links, so a link to a folder would fail the S_ISDIR check.
            ASSERT_EQ(::lstat(result.folder.c_str(), &info), 0);
            EXPECT_TRUE(S_ISDIR(info.st_mode));
            EXPECT_EQ(info.st_mode & 0777, 0700u);
        }
    }
}

TEST(RuntimeFolder, WithoutTheTestOverrideItLiesDirectlyInTmp) {
    // Only the path is asked for: nothing is created in the real /tmp.
    const auto elsewhere = test::make_scratch_dir("elsewhere");
    // The test run normally redirects the base folder; removing that variable exposes the default.
    // The guard puts it back for the tests that follow.
    ScopedEnv base(kTestRuntimeBaseVariable, nullptr);
    ScopedEnv runtime("XDG_RUNTIME_DIR", elsewhere.c_str());
    ScopedEnv tmpdir("TMPDIR", elsewhere.c_str());
    EXPECT_EQ(runtime_folder_path(), std::filesystem::path("/tmp") / own_folder_name());
}

// An existing folder with the right owner is repaired, not refused: 0777 has to become 0700.
TEST(RuntimeFolder, TightensAnExistingFolderOfOurs) {
    const auto base = test::make_scratch_dir("base");
    std::filesystem::create_directory(base / own_folder_name());
    ::chmod((base / own_folder_name()).c_str(), 0777);
    ScopedEnv override_base(kTestRuntimeBaseVariable, base.c_str());
    ASSERT_TRUE(runtime_folder().ok());
    struct stat info {};
    ASSERT_EQ(::lstat((base / own_folder_name()).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

// What stands in the usual place is never used: a link, a file, or (as root
// can set up) another user's folder. The user's own run folder takes its
// place where there is one, else a folder below the home folder; the note
// says why, and every launch meets the same place again.
TEST(RuntimeFolder, APlaceThatIsNotOursLeadsToOneOnlyTheUserCanOwn) {
    struct Case {
        const char* squatter;
        bool user_run_folder;
        const char* reason;
    };
    const Case cases[] = {
        {"link", false, "is not a folder"},    {"file", false, "is not a folder"},
        {"other user", false, "another user"}, {"link", true, "is not a folder"},
        {"other user", true, "another user"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.squatter) + (c.user_run_folder ? ", /run/user" : ", home"));
        if (std::string(c.squatter) == "other user" && ::geteuid() != 0) {
            continue;  // needs root to give a folder away
        }
        const auto root = test::make_scratch_dir("places");
        const RuntimePlaces places{root / "tmp", root / "run-user", root / "home"};
        std::filesystem::create_directories(places.shared_base);
        std::filesystem::create_directories(places.home);
        const auto usual = places.shared_base / own_folder_name();
        const std::string squatter = c.squatter;
        if (squatter == "link") {
            std::filesystem::create_directory_symlink(test::make_scratch_dir("elsewhere"), usual);
        } else if (squatter == "file") {
            test::write_file(usual, "planted");
        } else {
            std::filesystem::create_directory(usual);
            ASSERT_EQ(::chown(usual.c_str(), 65534, 65534), 0);
        }
        const auto user_run = places.user_run_base / std::to_string(::geteuid());
        if (c.user_run_folder) {
            std::filesystem::create_directories(user_run);
            ::chmod(user_run.c_str(), 0700);
        }

        const auto result = runtime_folder_among(places);
        ASSERT_TRUE(result.ok()) << result.error;
        const auto expected = c.user_run_folder
                                  ? user_run / "kestrova"
                                  : places.home / ".local" / "state" / "kestrova" / "runtime";
        EXPECT_EQ(result.folder, expected);
        EXPECT_NE(result.note.find(c.reason), std::string::npos) << result.note;
        EXPECT_NE(result.note.find(expected.string()), std::string::npos) << result.note;
        struct stat info {};
        ASSERT_EQ(::lstat(result.folder.c_str(), &info), 0);
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        EXPECT_EQ(runtime_folder_among(places).folder, expected) << "the next launch meets it";

        // The single-instance check holds there.
        auto claim = claim_single_instance(result.folder);
        ASSERT_EQ(claim.state, InstanceState::first) << claim.error;
        EXPECT_EQ(claim_single_instance(runtime_folder_among(places).folder).state,
                  InstanceState::another_running);
    }
}

// The user's run folder counts only while it is the user's; a home folder
// of another user is no place either.
TEST(RuntimeFolder, NoPlaceOnlyTheUserCanOwnIsReported) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to give folders away";
    }
    const auto root = test::make_scratch_dir("places");
    const RuntimePlaces places{root / "tmp", root / "run-user", root / "home"};
    for (const auto& folder : {places.shared_base / own_folder_name(), places.home,
                               places.user_run_base / std::to_string(::geteuid())}) {
        std::filesystem::create_directories(folder);
        ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
    }
    const auto result = runtime_folder_among(places);
    EXPECT_FALSE(result.ok());
    EXPECT_NE(result.error.find("another user"), std::string::npos) << result.error;
    EXPECT_NE(result.error.find("is not a folder of this user"), std::string::npos) << result.error;
}

// The test override moves /tmp and /run/user into its own folder, so that a
// test never meets the real ones.
TEST(RuntimeFolder, TheTestOverrideMovesTheSharedPlaces) {
    const auto base = test::make_scratch_dir("base");
    ScopedEnv override_base(kTestRuntimeBaseVariable, base.c_str());
    const RuntimePlaces places = runtime_places();
    EXPECT_EQ(places.shared_base, base);
    EXPECT_EQ(places.user_run_base, base / "run-user");
}

TEST(RuntimeFolder, LaunchesFromAnyEnvironmentMeetTheSameLock) {
    // One launch from the desktop session, one as from cron or ssh: no
    // XDG_RUNTIME_DIR and another TMPDIR. Both are real processes.
    const auto session = test::make_scratch_dir("session");
    const auto session_tmp = test::make_scratch_dir("session-tmp");
    // Returns after the child has run the block, so its claim has been made before the parent
    // tries its own. The setenv calls change the child's copy of the environment and need no
    // restoring.
    auto desktop = test::ChildProcess::fork_and_hold([&] {
        ::setenv("XDG_RUNTIME_DIR", session.c_str(), 1);
        ::setenv("TMPDIR", session_tmp.c_str(), 1);
        const auto folder = runtime_folder();
        // Static, so that the claim survives the end of the block while the child sits waiting. A
        // local one would be destroyed there and free the lock.
        static auto claim = claim_single_instance(folder.folder);
    });

    const auto other_tmp = test::make_scratch_dir("cron-tmp");
    ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
    ScopedEnv tmpdir("TMPDIR", other_tmp.c_str());
    const auto folder = runtime_folder();
    ASSERT_TRUE(folder.ok()) << folder.error;
    EXPECT_EQ(claim_single_instance(folder.folder).state, InstanceState::another_running);
    EXPECT_TRUE(desktop.alive());
}

// The first claim shows that the child really holds the lock. stop() then kills it with SIGKILL
// and reaps it, so no cleanup code runs and the system alone has to free the lock.
TEST(SingleInstance, ACrashedHolderLeavesNoStaleLock) {
    const auto folder = test::make_scratch_dir("runtime");
    auto holder = test::ChildProcess::fork_and_hold([&] {
        // Deliberately never released: the process is killed holding it.
        static auto claim = claim_single_instance(folder);
    });
    EXPECT_EQ(claim_single_instance(folder).state, InstanceState::another_running);
    holder.stop();
    EXPECT_EQ(claim_single_instance(folder).state, InstanceState::first);
}

TEST(SingleInstance, ChildProgramsDoNotInheritTheLock) {
    const auto folder = test::make_scratch_dir("runtime");
    auto claim = claim_single_instance(folder);
    ASSERT_EQ(claim.state, InstanceState::first);
    // Started while the lock is held, and returned from after exec, so an inherited lock
    // descriptor would be open in the helper by now.
    auto helper = test::ChildProcess::spawn("/bin/sleep", "600");
    claim.lock.reset();
    // Had the helper inherited the lock, this claim would report another_running even though the
    // parent has let go. The check below confirms that the helper was still running at that
    // moment.
    EXPECT_EQ(claim_single_instance(folder).state, InstanceState::first);
    EXPECT_TRUE(helper.alive());
}

TEST(SingleInstance, UnusableLockFileIsReportedNotTrusted) {
    const auto folder = test::make_scratch_dir("runtime");
    const auto target = test::make_scratch_dir("target") / "elsewhere";
    // The target does not exist. Opening the lock file for creation through this link would create
    // it, which the last check of the test rules out.
    std::filesystem::create_symlink(target, folder / kInstanceLockFileName);
    const auto through_link = claim_single_instance(folder);
    EXPECT_EQ(through_link.state, InstanceState::unavailable);
    EXPECT_FALSE(through_link.error.empty());
    EXPECT_FALSE(std::filesystem::exists(target));
}

}  // namespace
}  // namespace kestrova::platform
