// The main window's backup entry points: its own run_backup, the tray's
// "Backup and Shutdown", and a backup running when the application quits.
#include <QAction>
#include <QCoreApplication>
#include <QTabWidget>
#include <stdexcept>

#include "app/tab_index.h"
#include "tabs/backup_tab.h"
#include "tests/app/support/backup_window_fixture.h"

namespace kestrova {
namespace {

using MainWindowBackupTest = test::BackupWindowTest;

// The exception comes out of the backup's start, so run_backup() has to catch it itself; one that
// escaped would fail the test before the checks.
TEST_F(MainWindowBackupTest, FailedStartIsLoggedAndShownAndIsNotTheDaysBackup) {
    backup_->on_run = [] { throw std::runtime_error("backup root vanished"); };
    const auto window = make_window(QTime(10, 0));
    window->run_backup();

    ASSERT_EQ(dialogs_->requests().size(), 1u);
    const MessageRequest& shown = dialogs_->last_request().message;
    EXPECT_EQ(shown.kind, MessageKind::critical);
    EXPECT_EQ(shown.title, "Backup Error");
    EXPECT_EQ(shown.text, "Backup failed: backup root vanished");
    EXPECT_TRUE(logged(" - KestrovaGUI - ERROR - Backup failed: backup root vanished"));
    EXPECT_EQ(settings_store().value("last_backup_date").toString(), "");
}

// The window starts hidden and on the settings tab, so the action itself must do both the showing
// and the switch.
TEST_F(MainWindowBackupTest, TrayBackupAndShutdownShowsTheBackupTabAndAsksNothing) {
    // A date set beforehand shows at the end that this kind of backup leaves the stored date
    // alone.
    settings_store().setValue("last_backup_date", "2025-03-01");
    const auto window = make_window();
    window->tab_widget()->setCurrentIndex(tab_position(TabIndex::settings));
    window->hide();
    bool visible_at_start = false;
    int tab_at_start = -1;
    // Visibility and tab are recorded at the moment the backup starts; checks made after trigger()
    // could not tell whether the window came up before or after.
    backup_->on_run = [&] {
        visible_at_start = window->isVisible();
        tab_at_start = window->tab_widget()->currentIndex();
    };

    tray().menu_action("Backup and Shutdown")->trigger();

    EXPECT_EQ(backup_->calls, (std::vector<std::string>{"set_shutdown_pending", "run_backup"}));
    EXPECT_TRUE(visible_at_start);
    EXPECT_EQ(tab_at_start, tab_position(TabIndex::backup));
    EXPECT_TRUE(dialogs_->requests().empty()) << "no confirmation question";
    EXPECT_EQ(settings_store().value("last_backup_date").toString(), "2025-03-01");
    EXPECT_TRUE(logged(" - KestrovaGUI - INFO - Backup and shutdown triggered from system tray"));
}

// What the Backup tab says of its runs goes into the instance record; a
// record that cannot be written is logged (a second launch could then end
// the backup).
TEST_F(MainWindowBackupTest, TheInstanceRecordFollowsTheBackupTab) {
    std::vector<bool> recorded;
    std::optional<std::string> failure;
    record_backup_running_ = [&](bool running) {
        recorded.push_back(running);
        return failure;
    };
    const auto window = make_window();
    emit window->backup_tab()->backup_running_changed(true);
    emit window->backup_tab()->backup_running_changed(false);
    EXPECT_EQ(recorded, (std::vector<bool>{true, false}));

    failure = "disk gone";
    emit window->backup_tab()->backup_running_changed(true);
    EXPECT_TRUE(
        logged(" - KestrovaGUI - ERROR - Cannot record the running backup in the instance "
               "record: disk gone"));
}

TEST_F(MainWindowBackupTest, QuittingStopsARunningBackupAndEndsTheEventLoopAfterIt) {
    enum class Quit { close_answered_no, tray_exit_confirmed };
    struct Case {
        const char* name;
        Quit quit;
        bool running;
        std::vector<std::string> calls;  // before the run has ended
    };
    const Case cases[] = {
        {"close, backup running",
         Quit::close_answered_no,
         true,
         {"close_after_backup", "stop_backup"}},
        {"close, idle", Quit::close_answered_no, false, {"exit 0"}},
        {"tray exit, backup running",
         Quit::tray_exit_confirmed,
         true,
         {"close_after_backup", "stop_backup"}},
        {"tray exit, idle", Quit::tray_exit_confirmed, false, {"exit 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        backup_->calls.clear();
        backup_->running = c.running;
        auto window = make_window();
        window->show();
        if (c.quit == Quit::close_answered_no) {
            dialogs_->answer_message(QMessageBox::No);
        }
        // Quit, or (with a backup running) stop it and quit.
        dialogs_->answer_message(QMessageBox::Yes);
        if (c.quit == Quit::close_answered_no) {
            EXPECT_EQ(window->close(), !c.running);
        } else {
            tray().menu_action("Exit")->trigger();
        }
        EXPECT_EQ(backup_->calls, c.calls);
        EXPECT_EQ(logged(" - KestrovaGUI - INFO - Cancelling the running backup before quitting"),
                  c.running);
        std::vector<std::string> all_calls = c.calls;
        if (c.running) {
            backup_->finish();
            all_calls.emplace_back("exit 0");
            EXPECT_EQ(backup_->calls, all_calls);
            EXPECT_TRUE(logged(" - KestrovaGUI - INFO - The running backup has stopped"));
        }

        // The way out: every window closes, then everything is torn down.
        EXPECT_TRUE(window->close());
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        EXPECT_EQ(backup_->calls, all_calls) << "asked once only";
    }
}

}  // namespace
}  // namespace kestrova
