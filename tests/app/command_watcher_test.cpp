#include "app/command_watcher.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QTabWidget>
#include <QTest>
#include <deque>

#include "app/main_window.h"
#include "app/tab_index.h"
#include "platform/runtime_folder.h"
#include "tests/app/services/support/fake_clock.h"
#include "tests/app/services/support/scripted_dialogs.h"
#include "tests/app/support/fake_tray_icon.h"
#include "tests/support/log_capture.h"

namespace kestrova {
namespace {

using platform::CommandStamp;
using platform::CommandTakeResult;

// A command that was read and taken away. The other fields stay at their defaults, so the watcher
// sees neither an error nor a file left behind.
CommandTakeResult request(const std::string& path) {
    CommandTakeResult result;
    result.present = true;
    result.view_versions = std::filesystem::path(path);
    return result;
}

CommandTakeResult nothing() {
    return {};
}

// Present is set along with the error: something was there, but it could not be used.
CommandTakeResult failure(const std::string& error) {
    CommandTakeResult result;
    result.present = true;
    result.error = error;
    return result;
}

// A request whose file stayed on the disk. The stamp joins content and modification time, and a
// change in either one makes it a different request.
CommandTakeResult in_place(const std::string& path, std::int64_t modified_ns) {
    CommandTakeResult result = request(path);
    result.left_in_place = CommandStamp{"view-versions:" + path, modified_ns};
    return result;
}

// Ticks a watcher over a scripted series of take results and records what
// it opened and logged.
struct WatcherRun {
    std::vector<std::string> opened;
    std::vector<std::string> log;
};

// Makes one tick per scripted result and returns what came of them. The watcher is ticked by hand,
// so the outcome does not depend on time.
WatcherRun tick_through(std::deque<CommandTakeResult> script) {
    test::LogCapture capture;
    WatcherRun run;
    // The logger is a member of capture, so the shared pointer gets a deleter that does nothing;
    // the default one would delete an object it does not own.
    const std::shared_ptr<spdlog::logger> logger(&capture.logger, [](spdlog::logger*) {});
    CommandWatcher watcher(
        [&script] {
            // Copied before the pop, which destroys the element. Calling front on an empty deque
            // is undefined, so this relies on the loop below stopping when the script runs out.
            CommandTakeResult next = script.front();
            script.pop_front();
            return next;
        },
        logger, [&run](const std::filesystem::path& file) { run.opened.push_back(file.string()); },
        nullptr);
    while (!script.empty()) {
        watcher.check_for_commands();
    }
    // Read here because capture ends with this function.
    run.log = capture.lines();
    return run;
}

TEST(CommandWatcherTest, OpensEachRequestOnceAndLogsIt) {
    const auto run = tick_through(
        {nothing(), request("C:\\Users\\a\\report.docx"), nothing(), request("/home/a/x y.txt")});
    EXPECT_EQ(run.opened,
              (std::vector<std::string>{"C:\\Users\\a\\report.docx", "/home/a/x y.txt"}));
    EXPECT_EQ(run.log, (std::vector<std::string>{
                           "info|Received command to view versions of: C:\\Users\\a\\report.docx",
                           "info|Received command to view versions of: /home/a/x y.txt"}));
}

TEST(CommandWatcherTest, OtherContentIsDroppedSilently) {
    // Present with neither a file nor an error stands for text that is no request. It must cause
    // no opening and no log line.
    CommandTakeResult other;
    other.present = true;  // a file with other text: taken, no request
    const auto run = tick_through({other, other});
    EXPECT_TRUE(run.opened.empty());
    EXPECT_TRUE(run.log.empty());
}

TEST(CommandWatcherTest, AFileThatCannotBeDeletedIsActedOnOncePerRequest) {
    // Eight ticks give four openings: /a.txt at time 1, /b.txt at 2, /b.txt at 3, and /b.txt at 3
    // again after the empty tick. The other three repeat the stamp before them and are passed
    // over.
    const auto run = tick_through(
        {in_place("/a.txt", 1), in_place("/a.txt", 1), in_place("/a.txt", 1), in_place("/b.txt", 2),
         in_place("/b.txt", 2), in_place("/b.txt", 3), nothing(), in_place("/b.txt", 3)});
    // A new time is a new request, even with the same path; after the file
    // was gone, the same stamp is a new request too.
    EXPECT_EQ(run.opened, (std::vector<std::string>{"/a.txt", "/b.txt", "/b.txt", "/b.txt"}));
}

TEST(CommandWatcherTest, ErrorsAreLoggedOnceAndTheWatcherGoesOn) {
    // Three equal errors in a row give one log line. The request in between ends the series, so
    // the same error afterwards is logged a second time.
    const auto run =
        tick_through({failure("cannot read"), failure("cannot read"), failure("cannot read"),
                      request("/after.txt"), failure("cannot read")});
    EXPECT_EQ(run.opened, (std::vector<std::string>{"/after.txt"}));
    EXPECT_EQ(run.log,
              (std::vector<std::string>{"error|Error checking for commands: cannot read",
                                        "info|Received command to view versions of: /after.txt",
                                        "error|Error checking for commands: cannot read"}));
}

TEST(CommandWatcherTest, AnExceptionIsLoggedAndTheWatcherGoesOn) {
    test::LogCapture capture;
    const std::shared_ptr<spdlog::logger> logger(&capture.logger, [](spdlog::logger*) {});
    int calls = 0;
    CommandWatcher watcher(
        [&calls] {
            // The first call throws and later calls succeed. The exception must stay inside
            // check_for_commands and be logged with the same prefix as an error returned in a
            // result.
            if (++calls == 1) {
                throw std::runtime_error("disk gone");
            }
            return request("/x.txt");
        },
        logger, [](const std::filesystem::path&) {}, nullptr);
    watcher.check_for_commands();
    watcher.check_for_commands();
    EXPECT_EQ(capture.lines(),
              (std::vector<std::string>{"error|Error checking for commands: disk gone",
                                        "info|Received command to view versions of: /x.txt"}));
}

// A launch that found a backup running asks for the window (and says when
// it came to back up and shut down): the window is shown, the log says why.
TEST(CommandWatcherTest, AShowRequestShowsTheWindow) {
    CommandTakeResult show;
    show.present = true;
    show.show_window = true;
    CommandTakeResult backup_and_shutdown;
    backup_and_shutdown.present = true;
    backup_and_shutdown.backup_and_shutdown = true;
    test::LogCapture capture;
    const std::shared_ptr<spdlog::logger> logger(&capture.logger, [](spdlog::logger*) {});
    std::deque<CommandTakeResult> script{show, nothing(), backup_and_shutdown};
    int shown = 0;
    CommandWatcher watcher(
        [&script] {
            CommandTakeResult next = script.front();
            script.pop_front();
            return next;
        },
        logger, [](const std::filesystem::path&) { ADD_FAILURE() << "no file to open"; }, nullptr,
        [&shown] { ++shown; });
    while (!script.empty()) {
        watcher.check_for_commands();
    }
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(capture.lines(),
              (std::vector<std::string>{
                  "info|Another launch found a backup running: showing the window",
                  "info|Backup and shutdown requested by another launch: a backup is already "
                  "running, so none is started"}));
}

// The texts of the command file as the watcher reads them.
TEST(CommandWatcherTest, TheCommandFileTellsItsRequestsApart) {
    struct Case {
        const char* text;
        bool show;
        bool backup_and_shutdown;
        bool view_versions;
    };
    const Case cases[] = {
        {"show", true, false, false},
        {" show\n", true, false, false},
        {"backup-and-shutdown", false, true, false},
        {"view-versions:/x", false, false, true},
        {"shown", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CommandTakeResult result;
        platform::parse_command(c.text, result);
        EXPECT_EQ(result.show_window, c.show);
        EXPECT_EQ(result.backup_and_shutdown, c.backup_and_shutdown);
        EXPECT_EQ(result.view_versions.has_value(), c.view_versions);
    }
}

// A second launch's request reaches the hidden window through the real
// command file and the real 500 ms timer.
TEST(CommandWatcherTest, ARequestInTheCommandFileBringsTheHiddenWindowUpOnRecovery) {
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, "Kestrova", "Kestrova");
    store.clear();
    store.setValue("setup_complete", true);
    store.sync();
    test::FakeTrayFactory tray_factory(true);
    WindowServices services;
    services.dialogs = std::make_shared<test::ScriptedDialogs>();
    services.make_tray = tray_factory.factory();
    services.clock = std::make_shared<test::FakeClock>();
    services.exit_application = [](int) {};
    KestrovaGUI window(services);
    ASSERT_NE(window.command_watcher(), nullptr);
    EXPECT_TRUE(window.command_watcher()->is_running());
    window.hide();

    const auto folder = platform::runtime_folder();
    ASSERT_TRUE(folder.ok()) << folder.error;
    ASSERT_TRUE(platform::write_view_versions_request(folder.folder, "/nowhere/file.txt").ok());

    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isVisible(); }, 5000));
    EXPECT_EQ(window.tab_widget()->currentIndex(), tab_position(TabIndex::recovery));
    EXPECT_FALSE(std::filesystem::exists(platform::command_file_path(folder.folder)));

    // The request of a launch that found a backup running.
    window.hide();
    window.tab_widget()->setCurrentIndex(tab_position(TabIndex::backup));
    ASSERT_TRUE(platform::write_command(folder.folder, platform::kShowWindowCommand).ok());
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isVisible(); }, 5000));
    EXPECT_EQ(window.tab_widget()->currentIndex(), tab_position(TabIndex::backup));
}

}  // namespace
}  // namespace kestrova
