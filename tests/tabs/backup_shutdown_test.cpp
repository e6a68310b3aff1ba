#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QThread>

#include "app/services/path_text.h"
#include "engine/catalogue/database.h"
#include "tabs/backup_tab.h"
#include "tabs/live_log.h"
#include "tabs/shutdown_countdown_dialog.h"
#include "tests/app/services/support/fake_clock.h"
#include "tests/app/services/support/scripted_dialogs.h"
#include "tests/support/eventually.h"
#include "tests/support/test_environment.h"
#include "tests/tabs/support/backup_world.h"

namespace kestrova {
namespace {

using test::DialogRequestType;

class BackupShutdownTest : public ::testing::Test {
protected:
    void SetUp() override { test::configure_settings({}, {}); }

    BackupTabServices services() {
        BackupTabServices result;
        result.dialogs = dialogs_;
        result.clock = std::make_shared<test::FakeClock>();
        result.countdown_tick = std::chrono::milliseconds(1);
        result.run_shutdown = [this](const platform::ShutdownCommand& command) {
            commands_.push_back(command);
            return shutdown_failure_;
        };
        result.open_file = [](const std::filesystem::path&) { return std::nullopt; };
        return result;
    }

    // Lets the countdown run out inside the modal dialog, recording what
    // its label showed at each tick.
    void let_the_countdown_run_out() {
        dialogs_->answer_modal(QDialog::Accepted, [this](QDialog& dialog) {
            auto& countdown = dynamic_cast<ShutdownCountdownDialog&>(dialog);
            EXPECT_EQ(countdown.windowTitle(), "Shutting Down");
            EXPECT_GE(countdown.minimumWidth(), 400);
            EXPECT_EQ(countdown.cancel_button()->text(), "Cancel Shutdown");
            labels_.append(countdown.countdown_label()->text());
            if (countdown.failed_files_label() != nullptr) {
                failed_files_notes_.append(countdown.failed_files_label()->text());
            }
            QObject::connect(&countdown, &QDialog::finished, [this] { finished_ = true; });
            // One pass of the event loop at a time: a pass fires the tick
            // at most once, so no label goes unseen however slow the
            // machine is.
            QElapsedTimer waited;
            waited.start();
            while (!finished_ && waited.elapsed() < 20000) {
                QCoreApplication::processEvents();
                const QString shown = countdown.countdown_label()->text();
                if (labels_.back() != shown) {
                    labels_.append(shown);
                }
                QThread::msleep(1);
            }
            ASSERT_TRUE(finished_);
            EXPECT_EQ(countdown.result(), QDialog::Accepted);
        });
    }

    std::shared_ptr<test::ScriptedDialogs> dialogs_ = std::make_shared<test::ScriptedDialogs>();
    std::vector<platform::ShutdownCommand> commands_;
    std::optional<std::string> shutdown_failure_;
    QStringList labels_;
    QStringList failed_files_notes_;
    bool finished_ = false;
};

TEST_F(BackupShutdownTest, TheCountdownRunsOutAndRunsThePlatformsCommandOnce) {
    BackupTab tab(nullptr, services());
    let_the_countdown_run_out();
    tab.show_shutdown_countdown();

    ASSERT_EQ(commands_.size(), 1u);
    EXPECT_EQ(commands_[0], platform::shutdown_command());
    EXPECT_EQ(commands_[0].program, "true") << "the test world's replacement command";
    EXPECT_EQ(labels_.front(), "Computer will shutdown in 30 seconds...");
    EXPECT_EQ(labels_.back(), "Computer will shutdown in 1 seconds...");
    EXPECT_EQ(labels_.size(), 30);
    EXPECT_TRUE(failed_files_notes_.isEmpty());
    EXPECT_EQ(dialogs_->requests().size(), 1u) << "no box after a requested shutdown";
}

TEST_F(BackupShutdownTest, AFailingShutdownCommandIsReported) {
    shutdown_failure_ = "systemctl ended with status 1";
    BackupTab tab(nullptr, services());
    let_the_countdown_run_out();
    tab.show_shutdown_countdown();
    ASSERT_EQ(commands_.size(), 1u);
    const MessageRequest box = dialogs_->last_request().message;
    EXPECT_EQ(box.kind, MessageKind::critical);
    EXPECT_EQ(box.title, "Shutdown Error");
    EXPECT_EQ(box.text, "Failed to shutdown computer: systemctl ended with status 1");
}

TEST_F(BackupShutdownTest, CancellingTheCountdownSaysSoAndShutsNothingDown) {
    BackupTab tab(nullptr, services());
    dialogs_->answer_modal(QDialog::Rejected);
    tab.show_shutdown_countdown();
    EXPECT_TRUE(commands_.empty());
    const MessageRequest box = dialogs_->last_request().message;
    EXPECT_EQ(box.kind, MessageKind::information);
    EXPECT_EQ(box.title, "Shutdown Cancelled");
    EXPECT_EQ(box.text, "Computer shutdown has been cancelled.");

    // Escape and the button reject the real dialog and stop its countdown.
    for (const bool escape : {true, false}) {
        ShutdownCountdownDialog dialog(std::chrono::milliseconds(1), nullptr);
        dialog.start();
        dialog.show();
        if (escape) {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(&dialog, &key);
        } else {
            dialog.cancel_button()->click();
        }
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        const int left = dialog.remaining();
        test::process_events_until([] { return false; }, 50);
        EXPECT_EQ(dialog.remaining(), left);
    }
}

TEST_F(BackupShutdownTest, OnlyASuccessfulBackupLeadsToTheCountdown) {
    const test::BackupWorld world = test::make_backup_world(1);
    const QString missing = path_to_qstring(world.root / "missing");
    struct Case {
        const char* name;
        QStringList folders;
        bool countdown;
        QString warning;
    };
    const Case cases[] = {
        {"success", world.folders, true, {}},
        {"a folder fails",
         {missing},
         false,
         "Backup completed with errors. Computer will NOT be shut down.\n\n"
         "Backup completed with some errors. Check the log."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs_->reset();
        test::configure_settings("/", path_to_qstring(world.backup), c.folders);
        BackupTab tab(nullptr, services());

        dialogs_->answer_message(QMessageBox::No);
        tab.run_backup_and_shutdown();
        EXPECT_FALSE(tab.shutdown_pending);
        EXPECT_FALSE(tab.is_backup_running());
        const MessageRequest question = dialogs_->last_request().message;
        EXPECT_EQ(question.title, "Backup & Shutdown");
        EXPECT_EQ(question.text,
                  "This will run a backup and then automatically shutdown your computer.\n\n"
                  "Are you sure you want to continue?");
        EXPECT_EQ(question.default_button, QMessageBox::No);

        dialogs_->answer_message(QMessageBox::Yes);
        dialogs_->answer_modal(QDialog::Rejected);
        tab.run_backup_and_shutdown();
        EXPECT_TRUE(tab.shutdown_pending);
        ASSERT_TRUE(test::process_events_until([&] { return !tab.shutdown_pending; }));
        const auto& requests = dialogs_->requests();
        ASSERT_EQ(requests.size(), c.countdown ? 4u : 3u);
        if (c.countdown) {
            EXPECT_EQ(requests[2].type, DialogRequestType::modal);
            EXPECT_EQ(requests[2].caption, "Shutting Down");
            EXPECT_EQ(requests[3].message.title, "Shutdown Cancelled");
        } else {
            EXPECT_EQ(requests[2].message.kind, MessageKind::warning);
            EXPECT_EQ(requests[2].message.title, "Backup Failed");
            EXPECT_EQ(requests[2].message.text, c.warning);
        }
        EXPECT_TRUE(commands_.empty());
    }
}

// A file that could not be backed up (a locked one, say) must not keep the
// computer on every night: the shutdown goes ahead, and the log and the
// countdown say what was left out.
TEST_F(BackupShutdownTest, ABackupWithFailedFilesStillShutsDownAndSaysSo) {
    const test::BackupWorld world = test::make_backup_world(1);
    test::add_failing_file(world.folders[0]);
    test::configure_settings("/", path_to_qstring(world.backup), world.folders);
    BackupTabServices failing = services();
    failing.run_options = test::failing_run_options();
    BackupTab tab(nullptr, failing);

    let_the_countdown_run_out();
    dialogs_->answer_message(QMessageBox::Yes);
    tab.run_backup_and_shutdown();
    ASSERT_TRUE(test::process_events_until([&] { return !tab.shutdown_pending; }));
    const auto& requests = dialogs_->requests();
    ASSERT_EQ(requests.size(), 2u) << "the question, then the countdown: no result box";
    EXPECT_EQ(requests[1].type, DialogRequestType::modal);
    ASSERT_EQ(commands_.size(), 1u) << "the computer shuts down";

    const QString log = tab.live_log()->contents();
    EXPECT_TRUE(
        log.contains("] ⚠️ 1 file could not be backed up; shutting down as "
                     "asked. The Failed column of Recent Backups counts them."))
        << log.toStdString();
    EXPECT_EQ(failed_files_notes_,
              QStringList({"⚠️ 1 file could not be backed up. The computer "
                           "shuts down as asked; the Failed column of "
                           "Recent Backups counts them."}));
}

// A shutdown asked for with a backup that was refused (nothing configured
// yet, the drive not connected) is dropped: a later backup, the next day's
// scheduled one say, must not shut the computer down under its user.
TEST_F(BackupShutdownTest, AShutdownAskedWithARefusedBackupIsNotLeftForALaterOne) {
    const test::BackupWorld world = test::make_backup_world(1);
    BackupTab tab(nullptr, services());
    test::configure_settings("/", {}, world.folders);
    dialogs_->answer_message(QMessageBox::Yes);
    tab.run_backup_and_shutdown();
    EXPECT_EQ(dialogs_->last_request().message.title, "Configuration Error");
    EXPECT_FALSE(tab.shutdown_pending);

    test::configure_settings("/", path_to_qstring(world.backup), world.folders);
    tab.run_backup();
    ASSERT_TRUE(test::process_events_until(
        [&] { return dialogs_->last_request().message.title == "Backup Complete"; }));
    EXPECT_TRUE(commands_.empty());
    for (const auto& request : dialogs_->requests()) {
        EXPECT_NE(request.type, DialogRequestType::modal) << "no countdown";
    }
}

TEST_F(BackupShutdownTest, QuittingDuringACopyNeitherCrashesNorWaitsAndTheWorkerEndsByItself) {
    const test::BackupWorld world = test::make_backup_world(2);
    test::add_held_file(world.folders[0]);
    test::configure_settings("/", path_to_qstring(world.backup), world.folders);
    const auto gate = std::make_shared<test::CopyGate>();
    auto tab = std::make_unique<BackupTab>(nullptr, test::holding_at(services(), gate));
    tab->run_backup();
    int closes = 0;
    tab->close_after_backup([&closes] { ++closes; });
    ASSERT_TRUE(test::eventually([&] { return gate->has_waiter(); }));
    const QPointer<BackupWorker> worker = tab->worker();
    QSignalSpy results(worker.data(), &BackupWorker::finished);
    tab->cancel_for_quit();
    EXPECT_FALSE(tab->is_backup_running()) << "the tab lets go of the worker";
    tab.reset();
    ASSERT_FALSE(worker.isNull());
    EXPECT_TRUE(worker->isRunning());
    EXPECT_TRUE(worker->cancel_requested());

    gate->open();
    ASSERT_TRUE(test::process_events_until([&] { return worker.isNull(); }))
        << "the worker deletes itself once its thread has ended";
    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(results[0][1].toString(), "Backup cancelled by user.");
    EXPECT_TRUE(dialogs_->requests().empty()) << "no result box while quitting";
    EXPECT_EQ(closes, 0) << "the quit under way needs no second one";
    EXPECT_EQ(BackupDatabase(world.catalogue()).get_backup_sessions().size(), 1u);
}

TEST_F(BackupShutdownTest, DestroyingTheTabDuringARunLeavesTheWorkerToEndByItself) {
    const test::BackupWorld world = test::make_backup_world(1);
    test::add_held_file(world.folders[0]);
    test::configure_settings("/", path_to_qstring(world.backup), world.folders);
    const auto gate = std::make_shared<test::CopyGate>();
    auto tab = std::make_unique<BackupTab>(nullptr, test::holding_at(services(), gate));
    tab->run_backup();
    ASSERT_TRUE(test::eventually([&] { return gate->has_waiter(); }));
    const QPointer<BackupWorker> worker = tab->worker();
    tab.reset();
    gate->open();
    ASSERT_TRUE(test::process_events_until([&] { return worker.isNull(); }));
    EXPECT_TRUE(dialogs_->requests().empty());
}

}  // namespace
}  // namespace kestrova
