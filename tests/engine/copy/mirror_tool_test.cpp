/*
 * Tests the step that hands a copy to the external robocopy program: the command line, the
 * counting of log entries for progress, and the outcome of a run. The run tests place shell
 * scripts named robocopy in a folder at the front of PATH and steer them through FAKE_ROBOCOPY_
 * environment variables. run_mirror_tool then starts the script as it would the real tool, follows
 * its log and reports completed or not_completed. A missing tool, a failing exit code and a stall
 * all end as not_completed, each with its own warning about the Builtin fallback.
 */
#include "engine/copy/mirror_tool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "tests/support/log_capture.h"
#include "tests/support/process_wait.h"
#include "tests/support/test_environment.h"

namespace kestrova {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

using test::LogCapture;

using test::process_gone;

// The stall warning with a whole, non-zero number of seconds.
bool is_stall_warning(const std::string& line) {
    const std::string head = "warning|Robocopy stalled (no progress for ";
    const std::string tail = "s), killing process and using Builtin fallback";
    // Equal length is rejected too, which leaves at least one character between head and tail and
    // makes reading seconds[0] below valid.
    if (line.size() <= head.size() + tail.size() || !line.starts_with(head) ||
        !line.ends_with(tail)) {
        return false;
    }
    const std::string seconds = line.substr(head.size(), line.size() - head.size() - tail.size());
    // "12" passes, while "0", "07" and "1.5" do not. The exact number depends on timing, so only
    // its form is checked.
    return seconds.find_first_not_of("0123456789") == std::string::npos && seconds[0] != '0';
}

// Gives 0 when the file is missing or doesn't start with a number, which callers must rule out
// before using the result as a process.
pid_t pid_in(const fs::path& file) {
    std::ifstream in(file);
    pid_t pid = 0;
    in >> pid;
    return pid;
}

TEST(MirrorToolCommandTest, ArgumentsInTheToolsOrderWithOnePairPerPattern) {
    const auto command =
        get_robocopy_command("C:\\Data\\My Docs", "E:\\Backups\\2024-03-01\\C\\Data\\My Docs",
                             "E:\\Backups\\robocopy_2024-03-01.log",
                             {"*.tmp", "__pycache__", ".git", "*/cache/*", "build\\*", "~$*"});
    const std::vector<std::string> expected = {"robocopy",
                                               "C:\\Data\\My Docs",
                                               "E:\\Backups\\2024-03-01\\C\\Data\\My Docs",
                                               "/E",
                                               "/COPY:DAT",
                                               "/DCOPY:DAT",
                                               "/R:3",
                                               "/W:5",
                                               "/NP",
                                               "/LOG:E:\\Backups\\robocopy_2024-03-01.log",
                                               "/TEE",
                                               "/XF",
                                               "*.tmp",
                                               "/XF",
                                               "__pycache__",
                                               "/XF",
                                               ".git",
                                               "/XD",
                                               "/cache/",
                                               "/XD",
                                               "build\\",
                                               "/XF",
                                               "~$*"};
    EXPECT_EQ(command, expected);
    EXPECT_EQ(mirror_tool_log_file("/backups", "2024-03-01"),
              fs::path("/backups/robocopy_2024-03-01.log"));
}

// Counts the exact, case-sensitive words "New File", "Newer" and "Older" anywhere in the text, not
// once per line. The line naming Newer_than_Older.txt therefore gives three: one for its label and
// two for the file name.
TEST(MirrorToolCommandTest, LogEntriesAreCountedWhereverTheWordsStand) {
    struct Case {
        std::string log;
        std::size_t count;
    };
    const Case cases[] = {
        {"", 0},
        {"\t    New File  \t\t   12\ta.txt\n\t    Newer     \t\t   9\tb.txt\n", 2},
        {"\t    Older  \t 3\tc.txt\n", 1},
        // A file name holding the words counts as well.
        {"\t    New File  \t 3\tNewer_than_Older.txt\n", 3},
        {"new file newer older NEW FILE", 0},
        {"NewerNewer", 2},
        // Bytes that are not UTF-8 are skipped before counting.
        {"New\xff File \xc3\xa9t\xc3\xa9 Old\x80\x80\x80"
         "er",
         2},
    };
    // In the last case dropping the stray bytes joins "New" to " File" and "Old" to "er", which
    // makes two entries. Its literal is split before "er" because the e would otherwise be read as
    // part of the hex escape.
    for (const auto& c : cases) {
        EXPECT_EQ(count_mirror_log_entries(c.log), c.count) << c.log;
    }
}

// Gives each test its own source, backup and tool folders, and a PATH that finds the tool folder
// first. PATH and the FAKE_ROBOCOPY_ variables belong to the whole process, so TearDown must undo
// them or they would reach later tests.
class MirrorToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = test::make_scratch_dir("mirror");
        bin_ = root_ / "bin";
        fs::create_directories(bin_);
        fs::create_directories(root_ / "source");
        fs::create_directories(root_ / "backups");
        // Saved before PATH is changed, and kept in the new value because the scripts still need
        // the system's own commands.
        saved_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
        ::setenv("PATH", (bin_.string() + ":" + saved_path_).c_str(), 1);
    }

    void TearDown() override {
        ::setenv("PATH", saved_path_.c_str(), 1);
        for (const char* name :
             {"FAKE_ROBOCOPY_ENTRIES", "FAKE_ROBOCOPY_EXIT_CODE", "FAKE_ROBOCOPY_ARGS_FILE",
              "FAKE_ROBOCOPY_PID_FILE", "FAKE_ROBOCOPY_LINGER"}) {
            ::unsetenv(name);
        }
    }

    // Replaces an earlier script, as one test installs two in turn. The copy is made executable
    // explicitly, since the tool is started as a program.
    void install_fake(const std::string& script) {
        fs::copy_file(fs::path(KESTROVA_FAKE_TOOLS_DIR) / script, bin_ / "robocopy",
                      fs::copy_options::overwrite_existing);
        fs::permissions(bin_ / "robocopy", fs::perms::owner_all);
    }

    // The dated copy folder is only named here; SetUp creates just the backup root above it.
    // `files_to_copy` becomes the total in the progress lines, whatever the source folder really
    // holds.
    MirrorToolRequest request(std::size_t files_to_copy) const {
        MirrorToolRequest r;
        r.source_folder = root_ / "source";
        r.source_copy_folder = root_ / "backups" / "2024-03-01" / "copy";
        r.backup_root = root_ / "backups";
        r.run_date = "2024-03-01";
        r.patterns = {"*.tmp", "cache/*"};
        r.files_to_copy = files_to_copy;
        return r;
    }

    // Short limits; `stall_limit` well above the time a fake lingers when
    // a stall is not what the test is about.
    static MirrorToolLimits short_limits(std::chrono::milliseconds stall_limit = 10s) {
        MirrorToolLimits limits;
        // Polling every 20 ms lets a script that lives for a fraction of a second still be seen at
        // work.
        limits.poll_interval = 20ms;
        limits.stall_limit = stall_limit;
        limits.exit_code_limit = 1000ms;
        return limits;
    }

    fs::path root_;
    fs::path bin_;
    std::string saved_path_;
};

// No script is installed, so the lookup goes on through the rest of PATH and needs a machine
// without a robocopy of its own.
TEST_F(MirrorToolTest, AMissingToolSendsTheRunToTheBuiltinCopy) {
    LogCapture log;
    EXPECT_EQ(run_mirror_tool(request(3), log.logger, short_limits()),
              MirrorToolOutcome::not_completed);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "info|DEBUG: Entering robocopy try block",
                               "warning|Robocopy error: No such file or directory, using Builtin "
                               "fallback"}));
}

// Robocopy's exit code is a set of flags in which values below 8 mean success, so 1 and 3 complete
// the copy while 8 and 16 call for the fallback. The 0.3 s linger spans many 20 ms polls, so the
// entries are noticed before the script ends, and stays far below the 10 s stall limit.
TEST_F(MirrorToolTest, TheExitCodeDecidesWhetherTheCopyIsDone) {
    install_fake("robocopy_exits.sh");
    const auto arguments_file = root_ / "arguments.txt";
    ::setenv("FAKE_ROBOCOPY_ARGS_FILE", arguments_file.c_str(), 1);
    ::setenv("FAKE_ROBOCOPY_ENTRIES", "5", 1);
    ::setenv("FAKE_ROBOCOPY_LINGER", "0.3", 1);

    struct Case {
        int code;
        MirrorToolOutcome outcome;
        std::vector<std::string> closing;
    };
    const Case cases[] = {
        {1,
         MirrorToolOutcome::completed,
         {"info|PROGRESS:3/3:100", "info|Robocopy completed (exit code: 1)"}},
        {3,
         MirrorToolOutcome::completed,
         {"info|PROGRESS:3/3:100", "info|Robocopy completed (exit code: 3)"}},
        {8,
         MirrorToolOutcome::not_completed,
         {"warning|Robocopy failed with code 8, using Builtin fallback"}},
        {16,
         MirrorToolOutcome::not_completed,
         {"warning|Robocopy failed with code 16, using Builtin fallback"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        ::setenv("FAKE_ROBOCOPY_EXIT_CODE", std::to_string(c.code).c_str(), 1);
        // Each case starts without a log, so entries left by the previous one cannot count as
        // progress.
        fs::remove(root_ / "backups" / "robocopy_2024-03-01.log");
        LogCapture log;
        EXPECT_EQ(run_mirror_tool(request(3), log.logger, short_limits()), c.outcome);

        // Five entries for three files: the count runs past t, the percent
        // stays below 100 until the tool has ended well.
        std::vector<std::string> expected = {"info|DEBUG: Entering robocopy try block",
                                             "info|PROGRESS:5/3:99"};
        // 5 of 3 would be 166 percent, hence the cap at 99. The line with 100 comes only with a
        // good exit code, and a failed run ends without one.
        expected.insert(expected.end(), c.closing.begin(), c.closing.end());
        EXPECT_EQ(log.lines(), expected);
    }

    // The tool received its arguments as they are, spaces and all.
    auto command =
        get_robocopy_command(root_ / "source", root_ / "backups" / "2024-03-01" / "copy",
                             root_ / "backups" / "robocopy_2024-03-01.log", {"*.tmp", "cache/*"});
    // A script's argument list doesn't include the program name. The file is compared with the
    // arguments of one run although four took place, so the script has to rewrite it each time.
    command.erase(command.begin());
    std::string expected_arguments;
    for (const auto& argument : command) {
        expected_arguments += argument + "\n";
    }
    EXPECT_EQ(test::read_file(arguments_file), expected_arguments);
}

// The first script logs two of four entries and then hangs, giving one line at 50 percent; the
// second yields no progress line at all. Both must be killed after about a second without news.
TEST_F(MirrorToolTest, AToolThatStopsWritingItsLogIsKilled) {
    struct Case {
        const char* script;
        std::vector<std::string> progress;
    };
    const Case cases[] = {
        {"robocopy_stalls.sh", {"info|PROGRESS:2/4:50"}},
        {"robocopy_never_exits.sh", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        install_fake(c.script);
        // One file per script, so the second case cannot pick up the process number of the first.
        const auto pid_file = root_ / (std::string(c.script) + ".pid");
        ::setenv("FAKE_ROBOCOPY_PID_FILE", pid_file.c_str(), 1);
        fs::remove(root_ / "backups" / "robocopy_2024-03-01.log");

        LogCapture log;
        EXPECT_EQ(run_mirror_tool(request(4), log.logger, short_limits(1s)),
                  MirrorToolOutcome::not_completed);

        auto lines = log.lines();
        // The first and last lines are taken off below, which needs two lines to exist. With
        // exactly two the middle is empty, as the second script expects.
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines.front(), "info|DEBUG: Entering robocopy try block");
        EXPECT_TRUE(is_stall_warning(lines.back())) << lines.back();
        EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end() - 1), c.progress);

        // Nothing the tool started outlives the step.
        const pid_t pid = pid_in(pid_file);
        // Zero would mean the script never recorded itself, and the check below would then say
        // nothing about it.
        ASSERT_GT(pid, 0);
        EXPECT_TRUE(process_gone(pid));
    }
}

}  // namespace
}  // namespace kestrova
