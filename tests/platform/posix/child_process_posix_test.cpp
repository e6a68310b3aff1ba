/*
 * Starts real command line tools and checks what comes back from them. `run_capture` blocks up to
 * a limit and returns status, exit code and output together, while `ChildProcess::start` returns
 * an owning handle to wait on, kill or drop. Children that must outlive a step write their process
 * id to a file, so a test can confirm afterwards that the process has really gone.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "platform/child_process.h"
#include "tests/support/eventually.h"
#include "tests/support/process_wait.h"
#include "tests/support/test_environment.h"

namespace kestrova::platform {
namespace {

using namespace std::chrono_literals;

using test::process_gone;

// Opens the file afresh on each attempt, since it may not exist yet or may still be empty. Returns
// 0 when no positive id turns up in time, which the callers assert against.
pid_t wait_for_pid_file(const std::filesystem::path& file) {
    pid_t pid = 0;
    const bool written = test::eventually([&] {
        std::ifstream in(file);
        return in >> pid && pid > 0;
    });
    return written ? pid : 0;
}

TEST(ChildProcessTest, ArgumentsReachTheProgramExactlyWithoutAShell) {
    const std::vector<std::string> arguments = {
        "two words", "$HOME", "*", "a;b", "", "'q\"", "/LOG:C:\\x y\\robocopy.log"};
    // `printf` repeats its format for each argument left over, giving one bracketed line apiece.
    // An empty argument shows as "[]", and "two words" would take two lines if it were split.
    std::vector<std::string> printf_arguments = {"[%s]\n"};
    printf_arguments.insert(printf_arguments.end(), arguments.begin(), arguments.end());

    const auto result = run_capture("printf", printf_arguments, 10s);

    ASSERT_EQ(result.status, CaptureResult::Status::exited);
    EXPECT_EQ(result.exit_code, 0);
    std::string expected;
    for (const auto& argument : arguments) {
        expected += "[" + argument + "]\n";
    }
    EXPECT_EQ(result.output, expected);
}

TEST(ChildProcessTest, ExitCodesComeBackAsTheProgramGaveThem) {
    for (const int code : {0, 1, 3, 8, 16}) {
        const auto result = run_capture("sh", {"-c", "exit " + std::to_string(code)}, 10s);
        // A nonzero code still counts as `exited`; the status tells only how the run ended.
        ASSERT_EQ(result.status, CaptureResult::Status::exited) << code;
        EXPECT_EQ(result.exit_code, code);
    }
}

TEST(ChildProcessTest, AMissingProgramIsReportedInTheSystemsWords) {
    const auto result = run_capture("kestrova-no-such-tool", {"-status", "E:"}, 1s);
    EXPECT_EQ(result.error, "No such file or directory");
}

TEST(ChildProcessTest, StandardInputIsEmptyAndLargeOutputNeverBlocksTheChild) {
    // `cat` would wait for ever on an inherited terminal.
    const auto quiet = run_capture("cat", {}, 10s);
    ASSERT_EQ(quiet.status, CaptureResult::Status::exited);
    EXPECT_EQ(quiet.output, "");

    // Far more than a pipe holds: captured whole while the child runs.
    const auto captured = run_capture("head", {"-c", "3000000", "/dev/zero"}, 30s);
    ASSERT_EQ(captured.status, CaptureResult::Status::exited);
    EXPECT_EQ(captured.output.size(), 3'000'000u);

    std::string error;
    auto discarded =
        ChildProcess::start("head", {"-c", "3000000", "/dev/zero"}, ChildOutput::discard, error);
    ASSERT_NE(discarded, nullptr) << error;
    // If the output went to a pipe nobody reads, `head` would block once it filled and this wait
    // would run out.
    EXPECT_EQ(discarded->wait_for_exit(30s), 0);
    EXPECT_EQ(discarded->captured_output(), "");
}

TEST(ChildProcessTest, AToolThatDoesNotAnswerInTimeIsKilledWithWhatItStarted) {
    const auto folder = test::make_scratch_dir("timeout");
    const auto pid_file = folder / "sleeper.pid";
    // With `sh -c`, the argument after the script becomes `$0`, so the path needs no quoting
    // inside it. The sleep is a child of the shell, and `wait` keeps the shell itself alive past
    // the limit.
    const auto result = run_capture(
        "sh", {"-c", "echo early; sleep 1000 & echo $! > \"$0\"; wait", pid_file.string()}, 300ms);

    EXPECT_EQ(result.status, CaptureResult::Status::timed_out);
    EXPECT_FALSE(result.exit_code.has_value());
    // Output written before the limit is kept, although there is no exit code.
    EXPECT_EQ(result.output, "early\n");
    const pid_t sleeper = wait_for_pid_file(pid_file);
    ASSERT_GT(sleeper, 0);
    // Killing only the shell would have left this process running.
    EXPECT_TRUE(process_gone(sleeper));
}

TEST(ChildProcessTest, RunningWaitAndKillFollowTheChildsLife) {
    const auto folder = test::make_scratch_dir("kill");
    const auto pid_file = folder / "child.pid";
    std::string error;
    // Ignores the polite signals: only a real kill ends it.
    auto child = ChildProcess::start(
        "sh",
        {"-c", "trap '' TERM INT HUP; echo $$ > \"$0\"; while :; do sleep 1; done",
         pid_file.string()},
        ChildOutput::discard, error);
    ASSERT_NE(child, nullptr) << error;
    // The script sets its trap before it writes the id, so once the id can be read the signals are
    // already ignored.
    const pid_t pid = wait_for_pid_file(pid_file);
    ASSERT_GT(pid, 0);

    EXPECT_TRUE(child->running());
    // A wait that runs out returns nothing and leaves the child running.
    EXPECT_FALSE(child->wait_for_exit(50ms).has_value());

    child->kill();
    EXPECT_FALSE(child->running());
    // A child ended by a signal reports 128 plus the signal number, here 128 + 9 = 137. A zero
    // wait is enough, because `kill` leaves nothing to wait for.
    EXPECT_EQ(child->wait_for_exit(0ms), 128 + SIGKILL);
    EXPECT_TRUE(process_gone(pid));
    child->kill();  // already gone: nothing happens
}

TEST(ChildProcessTest, AHandleDroppedWhileTheChildRunsEndsIt) {
    const auto folder = test::make_scratch_dir("drop");
    const auto pid_file = folder / "child.pid";
    std::string error;
    // `exec` turns the shell into the sleep under the same process id, so the recorded id is that
    // of the process which has to end.
    auto child =
        ChildProcess::start("sh", {"-c", "echo $$ > \"$0\"; exec sleep 1000", pid_file.string()},
                            ChildOutput::capture, error);
    ASSERT_NE(child, nullptr) << error;
    const pid_t pid = wait_for_pid_file(pid_file);
    ASSERT_GT(pid, 0);
    child.reset();
    EXPECT_TRUE(process_gone(pid));
}

}  // namespace
}  // namespace kestrova::platform
