#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/child_process.h"
#include "platform/path_text.h"
#include "tests/platform/win32/windows_test_support.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/test_environment.h"

namespace kestrova::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string helper() {
    return path_to_utf8(test::helper_program());
}

TEST(ChildProcessTest, ArgumentsReachTheChildExactlyWithoutAShell) {
    // A Windows child receives one command line and splits it itself, so quoting has to survive
    // that split. For example, "trailing space \" needs quotes around it, and its last backslash
    // must be doubled or it would escape the closing quote. The percent signs, carets and pipes
    // would be changed by a shell.
    const std::vector<std::string> arguments = {
        "plain",
        "two words",
        "",
        "trailing\\",
        "trailing space \\",
        "C:\\path with spaces\\",
        "\\\\server\\share\\",
        "a\\\\b",
        "quote\"inside",
        "\"quoted\"",
        "\\\"",
        "back\\\\\"slash",
        "tab\there",
        "%PATH% ^& | < > ;",
        "caf\xc3\xa9 \xe2\x98\x83 \xe6\x97\xa5\xe6\x9c\xac",
        "/LOG:C:\\x y\\robocopy.log",
    };
    std::vector<std::string> print = {"print"};
    print.insert(print.end(), arguments.begin(), arguments.end());

    const auto result = run_capture(helper(), print, 30s);

    ASSERT_EQ(result.status, CaptureResult::Status::exited) << result.error;
    EXPECT_EQ(result.exit_code, 0);
    std::string expected;
    for (const auto& argument : arguments) {
        // The brackets keep the borders visible: an empty argument prints as "[]" and a trailing
        // space stays inside them.
        expected += "[" + argument + "]\n";
    }
    EXPECT_EQ(result.output, expected);
}

TEST(ChildProcessTest, ExitCodesComeBackAsTheProgramGaveThem) {
    // 259 is STILL_ACTIVE: the end is known from the process, not the code.
    for (const int code : {0, 1, 3, 8, 16, 259}) {
        const auto result = run_capture(helper(), {"exit", std::to_string(code)}, 30s);
        ASSERT_EQ(result.status, CaptureResult::Status::exited) << code;
        EXPECT_EQ(result.exit_code, code);
    }
}

TEST(ChildProcessTest, AMissingProgramIsReportedInTheSystemsWords) {
    const auto result = run_capture("kestrova-no-such-tool", {"-status", "E:"}, 1s);
    // Compared with the system's own text for the code, so the test does not depend on the display
    // language.
    EXPECT_EQ(result.error, win32::error_text(ERROR_FILE_NOT_FOUND));
}

TEST(ChildProcessTest, StandardInputIsEmptyAndLargeOutputNeverBlocksTheChild) {
    const auto quiet = run_capture(helper(), {"read-input"}, 30s);
    ASSERT_EQ(quiet.status, CaptureResult::Status::exited);
    EXPECT_EQ(quiet.output, "0\n");

    // Far more than a pipe holds: captured whole while the child runs.
    const auto captured = run_capture(helper(), {"emit", "3000000"}, 60s);
    ASSERT_EQ(captured.status, CaptureResult::Status::exited);
    EXPECT_EQ(captured.output.size(), 3'000'000u);

    std::string error;
    auto discarded =
        ChildProcess::start(helper(), {"emit", "3000000"}, ChildOutput::discard, error);
    ASSERT_NE(discarded, nullptr) << error;
    // Nobody reads the output here. If the 3,000,000 bytes went into an unread pipe, the child
    // would block and this wait would run out without an exit code.
    EXPECT_EQ(discarded->wait_for_exit(60s), 0);
    EXPECT_EQ(discarded->captured_output(), "");
}

TEST(ChildProcessTest, AChildThatNeverEndsIsKilled) {
    const auto timed_out = run_capture(helper(), {"wait", "early"}, 3s);
    // A timeout leaves the exit code empty, so the status has to be looked at first. What the
    // child printed before the limit is still returned.
    EXPECT_EQ(timed_out.status, CaptureResult::Status::timed_out);
    EXPECT_FALSE(timed_out.exit_code.has_value());
    EXPECT_NE(timed_out.output.find("early\n"), std::string::npos) << timed_out.output;

    std::string error;
    auto child = ChildProcess::start(helper(), {"wait"}, ChildOutput::capture, error);
    ASSERT_NE(child, nullptr) << error;
    EXPECT_TRUE(child->running());
    // An empty result means that the child was still running when the wait ran out.
    EXPECT_FALSE(child->wait_for_exit(50ms).has_value());

    child->kill();
    EXPECT_FALSE(child->running());
    // A wait of zero already yields the code, so kill must not return before the process has
    // ended.
    EXPECT_EQ(child->wait_for_exit(0ms), 137);
    child->kill();  // already gone: nothing happens
}

TEST(ChildProcessTest, AHandleDroppedWhileTheChildRunsEndsIt) {
    std::string error;
    auto child = ChildProcess::start(helper(), {"wait"}, ChildOutput::capture, error);
    ASSERT_NE(child, nullptr) << error;
    std::string output;
    // Output may arrive in pieces, so this waits for the newline; without it the pid could be read
    // with digits missing.
    ASSERT_TRUE(test::eventually([&] {
        output = child->captured_output();
        return output.find('\n') != std::string::npos;
    }));
    // The number begins after the first four characters, and stoul stops at the first character
    // that is not a digit.
    const auto pid = static_cast<DWORD>(std::stoul(output.substr(4)));
    // Opened while the child is known to run. The open handle keeps the process object, so its end
    // can still be waited for after the drop and the pid cannot pass to another process.
    const HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, pid);
    ASSERT_NE(process, nullptr) << win32::last_error_text();

    child.reset();
    EXPECT_EQ(::WaitForSingleObject(process, 10000), static_cast<DWORD>(WAIT_OBJECT_0));
    ::CloseHandle(process);
}

// The mirror tool is started by name: found on PATH or not at all, never
// in the current folder nor beside this program, as CreateProcessW's own
// search would.
TEST(ChildProcessTest, TheMirrorToolIsFoundOnPathOrNotAtAll) {
    const fs::path tools = test::make_scratch_dir("tools dir");
    test::copy_helper_as(tools, "robocopy.exe");
    const fs::path empty = test::make_scratch_dir("empty");
    const fs::path current = test::make_scratch_dir("current");
    // Bait: a search that looks in the current folder would find this copy and break the cases
    // that expect no program.
    test::copy_helper_as(current, "robocopy.exe");

    struct Case {
        std::wstring path;
        bool found;
    };
    // An empty folder ahead of the right one must not end the search, and empty entries and quotes
    // around an entry are accepted. An empty PATH finds nothing, although the current folder holds
    // a copy.
    const Case cases[] = {
        {tools.native(), true},
        {empty.native() + L";" + tools.native(), true},
        {L";\"" + tools.native() + L"\";;", true},
        {empty.native(), false},
        {L"", false},
    };
    const fs::path previous = fs::current_path();
    fs::current_path(current);
    for (const auto& c : cases) {
        SCOPED_TRACE(win32::narrow(c.path));
        const test::ScopedEnvironment path("PATH", fs::path(c.path));
        // Both spellings must give the same answer, so the search has to supply the missing
        // extension.
        for (const std::string name : {"robocopy", "robocopy.exe"}) {
            const auto result = run_capture(name, {"print", "/E"}, 30s);
            if (c.found) {
                ASSERT_EQ(result.status, CaptureResult::Status::exited) << result.error;
                EXPECT_EQ(result.output, "[/E]\n");
            } else {
                EXPECT_EQ(result.status, CaptureResult::Status::failed_to_start) << result.output;
            }
        }
    }
    fs::current_path(previous);
}

}  // namespace
}  // namespace kestrova::platform
