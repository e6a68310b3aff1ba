#include "engine/logging.h"

#include <gtest/gtest.h>
#include <spdlog/sinks/base_sink.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "tests/support/test_environment.h"

namespace kestrova::logging {
namespace {

// Line ends are dropped, and a last line without one still counts, so a half-written record would
// show up as a line of its own.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Collects the message text of every record, like the progress bridge does.
class CollectingSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    std::vector<std::string> messages() {
        // base_sink holds this same mutex while it calls sink_it_, so reading here is safe against
        // loggers in other threads. sink_it_ must not lock it again, as it isn't recursive.
        std::lock_guard lock(mutex_);
        return messages_;
    }

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        // The payload is a view without a closing zero and may not outlive the call, so the text
        // is copied by length.
        messages_.emplace_back(msg.payload.data(), msg.payload.size());
    }
    void flush_() override {}

private:
    std::vector<std::string> messages_;
};

class LoggingTest : public ::testing::Test {
protected:
    void TearDown() override { reset_process_sinks(); }
};

TEST_F(LoggingTest, SetupWritesTheProductLineLayoutToTheLogFile) {
    const auto state = test::make_scratch_dir("state") / "nested";
    const auto file = setup_application_logging(state);
    EXPECT_EQ(file, state / "Kestrova" / "kestrova_gui.log");

    get(kGuiLogger)->info("Logging to: {}", file.string());
    get(kEngineLogger)->warn("careful");
    get(kDatabaseLogger)->error("broken");
    get(kRootLogger)->critical("gone");
    get(kEngineLogger)->debug("never written");

    const auto lines = lines_of(test::read_file(file));
    ASSERT_EQ(lines.size(), 4u);
    const std::regex stamp(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2},\d{3} - )");
    for (const auto& line : lines) {
        EXPECT_TRUE(std::regex_search(line, stamp)) << line;
    }
    EXPECT_EQ(lines[0].substr(26), "KestrovaGUI - INFO - Logging to: " + file.string());
    EXPECT_EQ(lines[1].substr(26), "BackupEngine - WARNING - careful");
    EXPECT_EQ(lines[2].substr(26), "database - ERROR - broken");
    EXPECT_EQ(lines[3].substr(26), "root - CRITICAL - gone");
}

TEST_F(LoggingTest, TheLogFileIsAppendedAndConfiguringTwiceWritesOnce) {
    const auto folder = test::make_scratch_dir("append");
    test::write_file(folder / "Kestrova" / "kestrova_gui.log", "earlier line\n");
    setup_application_logging(folder);
    setup_application_logging(folder);
    get(kRootLogger)->info("later line");
    const auto lines = lines_of(test::read_file(folder / "Kestrova" / "kestrova_gui.log"));
    // A second setup that added another file sink would write the new line twice and make three
    // lines; one that truncated the file would lose the earlier one.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "earlier line");
    EXPECT_TRUE(lines[1].ends_with("root - INFO - later line"));
}

TEST_F(LoggingTest, AnAttachedSinkHearsOnlyItsOwnLoggerUntilDetached) {
    auto sink = std::make_shared<CollectingSink>();
    attach_sink(kEngineLogger, sink);
    get(kEngineLogger)->info("PROGRESS:1/3:33");
    get(kDatabaseLogger)->info("not for the bridge");
    detach_sink(kEngineLogger, sink);
    get(kEngineLogger)->info("after detach");
    // One message shows both limits: the database record never reached the sink, and the engine
    // record sent after detaching didn't either.
    EXPECT_EQ(sink->messages(), std::vector<std::string>{"PROGRESS:1/3:33"});
}

// The progress lines of a run reach the live log's bridge and standard
// error, but not the file; every other line reaches all three.
TEST_F(LoggingTest, ProgressLinesStayOutOfTheLogFileOnly) {
    const auto file = setup_application_logging(test::make_scratch_dir("progress"));
    auto bridge = std::make_shared<CollectingSink>();
    attach_sink(kEngineLogger, bridge);
    const std::vector<std::string> messages = {"Found 2 files in source", "PROGRESS:1/2:50",
                                               "PROGRESS:2/2:100",        "Updating file index...",
                                               "INDEXING:2/2:100",        "Backup completed"};
    testing::internal::CaptureStderr();
    for (const std::string& message : messages) {
        get(kEngineLogger)->info("{}", message);
    }
    const std::string standard_error = testing::internal::GetCapturedStderr();
    detach_sink(kEngineLogger, bridge);

    EXPECT_EQ(bridge->messages(), messages);
    const auto file_lines = lines_of(test::read_file(file));
    const auto stderr_lines = lines_of(standard_error);
    ASSERT_EQ(file_lines.size(), 3u);
    ASSERT_EQ(stderr_lines.size(), messages.size());
    for (std::size_t i = 0; i < messages.size(); ++i) {
        EXPECT_TRUE(stderr_lines[i].ends_with("BackupEngine - INFO - " + messages[i]));
    }
    EXPECT_TRUE(file_lines[0].ends_with(" - Found 2 files in source"));
    EXPECT_TRUE(file_lines[1].ends_with(" - Updating file index..."));
    EXPECT_TRUE(file_lines[2].ends_with(" - Backup completed"));
}

// With small limits: the file rotates before it would pass its size, the
// rotated files are numbered from the newest, and only `files` are kept.
TEST_F(LoggingTest, TheLogFileRotatesBySizeAndKeepsItsCount) {
    const LogFileLimits defaults;
    EXPECT_EQ(defaults.max_bytes, 5u * 1024 * 1024);
    EXPECT_EQ(defaults.files, 5u);

    const auto folder = test::make_scratch_dir("rotation");
    const auto file = setup_application_logging(folder, {.max_bytes = 1000, .files = 3});
    log_to_stderr(false);
    constexpr int kLines = 100;  // about 100 bytes each: ten files' worth
    for (int i = 0; i < kLines; ++i) {
        get(kRootLogger)->info("line {:03} {}", i, std::string(50, 'x'));
    }
    reset_process_sinks();

    const auto logs = file.parent_path();
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(logs)) {
        names.push_back(entry.path().filename().string());
        EXPECT_LE(entry.file_size(), 1000u) << names.back();
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"kestrova_gui.1.log", "kestrova_gui.2.log",
                                               "kestrova_gui.log"}));
    // The current file ends with the last line, the first rotated one
    // holds the lines just before the current file's first.
    const auto current = lines_of(test::read_file(file));
    const auto previous = lines_of(test::read_file(logs / "kestrova_gui.1.log"));
    ASSERT_FALSE(current.empty());
    ASSERT_FALSE(previous.empty());
    const auto number = [](const std::string& line) {
        return std::stoi(line.substr(line.find(" - line ") + 8, 3));
    };
    EXPECT_EQ(number(current.back()), kLines - 1);
    EXPECT_EQ(number(previous.back()), number(current.front()) - 1);
}

// Many threads log while the bridge is attached and detached over and over:
// every line in the file must be whole and every record must arrive once.
TEST_F(LoggingTest, LinesStayWholeWhileThreadsLogAndSinksComeAndGo) {
    const auto folder = test::make_scratch_dir("threads");
    const auto file = setup_application_logging(folder);
    // Keeps the 8000 lines of this test off the terminal.
    log_to_stderr(false);

    constexpr int kThreads = 4;
    constexpr int kLinesPerThread = 2000;
    std::atomic<bool> stop{false};
    // Changes the engine logger's sinks without pause while threads 0 and 2 log through it.
    // Threads 1 and 3 use the database logger, so both loggers also compete for the one file.
    std::thread churn([&] {
        while (!stop) {
            auto sink = std::make_shared<CollectingSink>();
            attach_sink(kEngineLogger, sink);
            detach_sink(kEngineLogger, sink);
        }
    });
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        // `t` is captured by value because the loop changes it while the threads are already
        // running.
        writers.emplace_back([t] {
            auto logger = get(t % 2 == 0 ? kEngineLogger : kDatabaseLogger);
            for (int i = 0; i < kLinesPerThread; ++i) {
                logger->info("thread {} line {} {}", t, i, std::string(200, 'x'));
            }
        });
    }
    for (auto& writer : writers) {
        writer.join();
    }
    // Set only after all writers have joined, so the sinks keep changing for as long as anything
    // is being logged.
    stop = true;
    churn.join();

    const auto lines = lines_of(test::read_file(file));
    ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kLinesPerThread));
    // The 200 x's at the end make each record long enough for a torn or mixed line to break the
    // match. The single digit for the thread holds for up to ten threads.
    const std::regex whole(
        R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2},\d{3} - (BackupEngine|database) - INFO - thread \d line \d+ x{200}$)");
    for (const auto& line : lines) {
        // Stops at the first bad line rather than reporting thousands.
        ASSERT_TRUE(std::regex_match(line, whole)) << line;
    }
}

}  // namespace
}  // namespace kestrova::logging
