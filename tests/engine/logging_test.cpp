/*
 * Exercises the process-wide logging setup: named loggers obtained through get() share one log
 * file, and extra sinks can be attached to a single logger while the program runs. Setup has to
 * come before the first record meant for the file. Because the sinks outlive a test, the fixture
 * resets them after each one. The last test runs writers and sink changes side by side and then
 * checks the file line by line.
 */
#include "engine/logging.h"

#include <gtest/gtest.h>
#include <spdlog/sinks/base_sink.h>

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
    const auto appdata = test::make_scratch_dir("appdata") / "roaming";
    const auto file = setup_application_logging(appdata);
    EXPECT_EQ(file, appdata / "Kestrova" / "kestrova_gui.log");

    get(kGuiLogger)->info("Logging to: {}", file.string());
    get(kEngineLogger)->warn("careful");
    get(kDatabaseLogger)->error("broken");
    get(kRootLogger)->critical("gone");
    get(kEngineLogger)->debug("never written");

    const auto lines = lines_of(test::read_file(file));
    // Five records were sent, but the debug one lies below the file's level. The file is read
    // without a flush, so records must reach it as they are logged.
    ASSERT_EQ(lines.size(), 4u);
    const std::regex stamp(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2},\d{3} - )");
    for (const auto& line : lines) {
        EXPECT_TRUE(std::regex_search(line, stamp)) << line;
    }
    // The stamp takes 26 characters: 10 for the date, a space, 12 for the time with milliseconds,
    // and " - ".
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
