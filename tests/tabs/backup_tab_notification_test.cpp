// A run that ends while the window is hidden (a scheduled or tray-started
// one) tells its result by a desktop notification, through the notifier of
// the tab's services; with the window shown the result boxes stay. The
// last backup, which the tray's tooltip names, follows.

#include <gtest/gtest.h>

#include <QPushButton>
#include <QSettings>
#include <cstdlib>

#include "app/settings/path_text.h"
#include "engine/catalogue/database.h"
#include "tabs/backup_tab.h"
#include "tabs/run_end_texts.h"
#include "tests/app/services/support/fake_clock.h"
#include "tests/app/services/support/scripted_dialogs.h"
#include "tests/tabs/support/backup_world.h"

namespace kestrova {
namespace {

class RecordingNotifier final : public DesktopNotifier {
public:
    void notify(const DesktopNotification& notification) override { sent.push_back(notification); }
    std::vector<DesktopNotification> sent;
};

class BackupNotificationTest : public ::testing::Test {
protected:
    BackupTabServices services() {
        BackupTabServices result;
        result.dialogs = dialogs_;
        result.clock = clock_;
        result.notifier = notifier_;
        result.open_file = [](const std::filesystem::path&) {
            return std::optional<std::string>();
        };
        return result;
    }

    // One real run of a world of two folders; the tab shown or not.
    void run_backup(BackupTab& tab) {
        tab.run_backup();
        ASSERT_TRUE(test::process_events_until([&] {
            return !tab.is_backup_running() && tab.backup_button()->text() == "Run Backup Now";
        }));
    }

    // What the world's runs backed up, from the catalogue.
    static RunTotals backed_up(const test::BackupWorld& world) {
        RunTotals totals;
        for (const BackupSession& session :
             BackupDatabase(world.catalogue()).get_backup_sessions()) {
            totals.files += session.files_added + session.files_modified;
            totals.bytes += session.total_size_bytes;
        }
        return totals;
    }

    std::shared_ptr<test::ScriptedDialogs> dialogs_ = std::make_shared<test::ScriptedDialogs>();
    std::shared_ptr<test::FakeClock> clock_ =
        std::make_shared<test::FakeClock>(QDateTime(QDate(2025, 3, 7), QTime(2, 0, 0)));
    std::shared_ptr<RecordingNotifier> notifier_ = std::make_shared<RecordingNotifier>();
};

TEST_F(BackupNotificationTest, ARunEndingWhileTheWindowIsHiddenIsToldByANotification) {
    const test::BackupWorld world = test::make_backup_world(2);
    test::configure_settings("/", path_to_qstring(world.backup), world.folders);
    BackupTab tab(nullptr, services());
    ASSERT_TRUE(tab.isHidden());
    run_backup(tab);

    const RunTotals totals = backed_up(world);
    ASSERT_EQ(totals.files, 4);
    ASSERT_EQ(notifier_->sent.size(), 1u);
    EXPECT_EQ(notifier_->sent[0].title, "Kestrova");
    EXPECT_EQ(notifier_->sent[0].text,
              "Backup completed: 4 files, " + short_size_text(totals.bytes));
    EXPECT_EQ(notifier_->sent[0].urgency, NotificationUrgency::normal);
    EXPECT_TRUE(dialogs_->requests().empty()) << "no box waits on a hidden window";

    ASSERT_TRUE(tab.last_backup().has_value());
    EXPECT_EQ(tab.last_backup()->when, clock_->now());
    EXPECT_EQ(tab.last_backup()->result, notifier_->sent[0].text);
}

TEST_F(BackupNotificationTest, WithTheWindowShownOrNotificationsOffTheBoxesStay) {
    struct Case {
        const char* name;
        bool shown;
        bool notifications;
    };
    const Case cases[] = {
        {"shown", true, true},
        {"hidden, notifications off", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs_->reset();
        notifier_->sent.clear();
        const test::BackupWorld world = test::make_backup_world(1);
        test::configure_settings("/", path_to_qstring(world.backup), world.folders);
        QSettings(QSettings::NativeFormat, QSettings::UserScope, "Kestrova", "Kestrova")
            .setValue("show_tray_notification", c.notifications);
        BackupTab tab(nullptr, services());
        if (c.shown) {
            tab.show();
        }
        run_backup(tab);
        ASSERT_TRUE(test::process_events_until([&] { return !dialogs_->requests().empty(); }));
        EXPECT_EQ(dialogs_->last_request().message.title, "Backup Complete");
        EXPECT_TRUE(notifier_->sent.empty());
    }
}

// Each way a run ends, as its notification says it; a minimised window
// counts as hidden.
TEST_F(BackupNotificationTest, EachEndHasItsNotification) {
    struct Case {
        const char* name;
        bool success;
        QString message;
        int failed_files;
        RunTotals totals;
        DesktopNotification expected;
    };
    const Case cases[] = {
        {"complete",
         true,
         "All folders backed up successfully!",
         0,
         {1204, 2254857830},
         {"Kestrova", "Backup completed: 1,204 files, 2.1 GB", NotificationUrgency::normal}},
        {"failed files",
         true,
         "Backup completed, but 3 files could not be backed up.",
         3,
         {10, 100},
         {"Kestrova", "Backup completed with 3 failed files", NotificationUrgency::normal}},
        {"failed",
         false,
         "Backup failed: database is locked",
         0,
         {},
         {"Kestrova", "Backup failed: database is locked", NotificationUrgency::critical}},
        {"with errors",
         false,
         "Backup completed with some errors. Check the log.",
         0,
         {},
         {"Kestrova", "Backup completed with some errors. Check the log.",
          NotificationUrgency::critical}},
        {"no folders",
         false,
         "No folders to back up are selected, so nothing was backed up.",
         0,
         {},
         {"Kestrova",
          "Backup failed: No folders to back up are selected, so nothing was backed up.",
          NotificationUrgency::critical}},
        {"one file",
         true,
         "All folders backed up successfully!",
         0,
         {1, 512},
         {"Kestrova", "Backup completed: 1 file, 512 B", NotificationUrgency::normal}},
    };
    const test::BackupWorld world = test::make_backup_world(1);
    test::configure_settings("/", path_to_qstring(world.backup), world.folders);
    BackupTab tab(nullptr, services());
    tab.showMinimized();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        notifier_->sent.clear();
        tab.on_backup_finished(c.success, c.message, c.failed_files, c.totals);
        ASSERT_EQ(notifier_->sent.size(), 1u);
        EXPECT_EQ(notifier_->sent[0], c.expected);
        EXPECT_EQ(tab.last_backup()->result, c.expected.text);
    }
    EXPECT_TRUE(dialogs_->requests().empty());
}

// Before any run here, the last backup is the catalogue's newest session,
// at its start in local time.
TEST_F(BackupNotificationTest, BeforeARunTheLastBackupIsTheNewestSession) {
    const test::BackupWorld world = test::make_backup_world(1);
    test::configure_settings("/", path_to_qstring(world.backup), world.folders);
    EXPECT_FALSE(BackupTab(nullptr, services()).last_backup().has_value());
    {
        BackupDatabase db(world.catalogue());
        const std::int64_t id = db.create_backup_session("2025-03-06", "/b", "/src");
        SessionStats stats;
        stats.files_added = 2;
        stats.total_size_bytes = 3 * 1024 * 1024;
        db.complete_backup_session(id, stats);
    }
    BackupTab tab(nullptr, services());
    ASSERT_TRUE(tab.last_backup().has_value());
    EXPECT_EQ(tab.last_backup()->result, "Backup completed: 2 files, 3.0 MB");
    EXPECT_TRUE(tab.last_backup()->when.isValid());
    EXPECT_LE(std::abs(tab.last_backup()->when.secsTo(QDateTime::currentDateTime())), 60);
}

TEST(LastBackup, ASessionRowSaysHowItEndedAndWhenItBegan) {
    struct Case {
        const char* status;
        std::int64_t failed;
        std::optional<std::string> error;
        const char* result;
    };
    const Case cases[] = {
        {kStatusCompleted, 0, std::nullopt, "Backup completed: 1,500 files, 1.5 KB"},
        {kStatusCompleted, 2, std::nullopt, "Backup completed with 2 failed files"},
        {kStatusFailed, 0, "Backup cancelled by user.", "Backup cancelled by user."},
        {kStatusFailed, 0, "disk I/O error", "Backup failed: disk I/O error"},
        {kStatusFailed, 0, std::nullopt, "Backup failed"},
        {kStatusInterrupted, 0, std::nullopt, "Backup interrupted"},
        {kStatusInProgress, 0, std::nullopt, "Backup in progress"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        BackupSession session;
        session.created_at = "2025-03-07 14:05:09";
        session.status = c.status;
        session.files_added = 1000;
        session.files_modified = 500;
        session.files_failed = c.failed;
        session.total_size_bytes = 1536;
        session.error_message = c.error;
        const LastBackup last = last_backup_of(session);
        EXPECT_EQ(last.result.toStdString(), c.result);
        EXPECT_EQ(last.when, QDateTime(QDate(2025, 3, 7), QTime(14, 5, 9), Qt::UTC));
    }
}

}  // namespace
}  // namespace kestrova
