// "Verify Backup" on the Backup tab: the check of the stored copies on a
// worker, its result in a box or a copyable list of the problems, the
// backup unchanged, and never a check and a backup at once.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <functional>

#include "app/settings/path_text.h"
#include "engine/run/backup_root_lock.h"
#include "tabs/backup_tab.h"
#include "tabs/live_log.h"
#include "tabs/report_dialog.h"
#include "tests/app/services/support/fake_clock.h"
#include "tests/support/eventually.h"
#include "tests/tabs/support/backup_world.h"
#include "tests/tabs/support/recovery_world.h"
#include "tests/tabs/support/stored_copies.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

class BackupTabVerifyTest : public ::testing::Test {
protected:
    // docs with three files, backed up once.
    void make_backup() {
        world_ = test::make_recovery_world();
        docs_ = world_.folder("docs");
        test::write_file(docs_ / "a.txt", "alpha");
        test::write_file(docs_ / "sub" / "b.txt", "bravo");
        test::write_file(docs_ / "c.txt", "charlie");
        ASSERT_TRUE(world_.back_up(docs_, kDay));
        test::configure_settings(path_to_qstring(docs_), path_to_qstring(world_.backup));
    }

    BackupTabServices services() {
        BackupTabServices result;
        result.dialogs = dialogs_;
        result.clock = std::make_shared<test::FakeClock>();
        result.run_shutdown = [](const platform::ShutdownCommand&) -> std::optional<std::string> {
            ADD_FAILURE() << "no test here shuts down";
            return std::nullopt;
        };
        return result;
    }

    static bool wait_for_verify(BackupTab& tab) {
        return test::process_events_until([&] { return !tab.is_verify_running(); });
    }

    static constexpr const char* kDay = "2025-03-01";
    test::RecoveryWorld world_;
    fs::path docs_;
    std::shared_ptr<test::ScriptedDialogs> dialogs_ = std::make_shared<test::ScriptedDialogs>();
};

// A sound backup is said to be so in a box; each way a copy can be wrong is
// a problem in a list that the user can copy; the check changes nothing.
TEST_F(BackupTabVerifyTest, ASoundBackupIsVerifiedAndEveryDamagedOrMissingCopyIsListed) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& copy)> damage;  // done to the copy of a.txt
        const char* problem;                               // the list's line starts so
    };
    const Case cases[] = {
        {"sound", nullptr, nullptr},
        {"other bytes of the same size",
         [](const fs::path& copy) { test::write_file(copy, "ALPHA"); },
         "Digest differs: a.txt (version "},
        {"another size", [](const fs::path& copy) { test::write_file(copy, "alpha, longer"); },
         "Size differs: a.txt (version "},
        {"no copy", [](const fs::path& copy) { fs::remove(copy); },
         "Missing copy: a.txt (version "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs_->reset();
        make_backup();
        if (c.damage) {
            c.damage(test::stored_copy(world_.backup, kDay, "a.txt"));
        }
        const auto before = test::files_below(world_.backup);
        BackupTab tab(nullptr, services());
        EXPECT_EQ(tab.verify_button()->text(), "Verify Backup");

        QString report;
        QString clipboard;
        dialogs_->answer_modal(QDialog::Accepted, [&](QDialog& dialog) {
            auto& list = dynamic_cast<ReportDialog&>(dialog);
            report = list.report_view()->toPlainText();
            list.copy_button()->click();
            clipboard = QApplication::clipboard()->text();
        });
        tab.verify_button()->click();
        EXPECT_TRUE(tab.is_verify_running());
        EXPECT_EQ(tab.verify_button()->text(), "Cancel Verify");
        EXPECT_FALSE(tab.overall_progress()->isHidden());
        EXPECT_FALSE(tab.file_progress()->isHidden());
        ASSERT_TRUE(wait_for_verify(tab));

        EXPECT_EQ(tab.verify_button()->text(), "Verify Backup");
        EXPECT_TRUE(tab.overall_progress()->isHidden());
        EXPECT_TRUE(tab.file_progress()->isHidden());
        EXPECT_EQ(tab.overall_progress()->format(), "Folder %v of %m") << "the backup's again";
        EXPECT_EQ(test::files_below(world_.backup), before) << "the check changes nothing";
        if (c.problem == nullptr) {
            ASSERT_EQ(
                test::boxes_of(*dialogs_),
                (std::vector{std::pair(MessageKind::information, QString("Backup Verified"))}));
            EXPECT_EQ(dialogs_->last_request().message.text, "All 3 files verified");
            EXPECT_TRUE(tab.live_log()->contents().contains("All 3 files verified"));
            continue;
        }
        ASSERT_EQ(dialogs_->requests().size(), 2u) << "the list, and the box of the copy";
        EXPECT_EQ(dialogs_->requests()[0].caption, "Backup Verification (1 problem)");
        EXPECT_THAT(report.toStdString(), HasSubstr("1 of 3 copies are missing or damaged\n"
                                                    "3 copies: 2 sound, "));
        EXPECT_THAT(report.toStdString(), HasSubstr(std::string("Problems:\n1. ") + c.problem));
        EXPECT_THAT(clipboard.toStdString(), StartsWith(c.problem));
        EXPECT_EQ(clipboard.count(QLatin1Char('\n')), 1) << "one problem, one line";
        EXPECT_TRUE(tab.live_log()->contents().contains(QString::fromUtf8(c.problem)))
            << "said as it was found";
    }
}

// A check and a backup never run at once: each is refused while the other
// runs, in this tab or in another program.
TEST_F(BackupTabVerifyTest, AVerifyAndABackupAreEachRefusedWhileTheOtherRuns) {
    const test::BackupWorld world = test::make_backup_world(1);
    test::add_held_file(world.folders[0]);
    test::configure_settings("/", path_to_qstring(world.backup), world.folders);
    const auto gate = std::make_shared<test::CopyGate>();
    BackupTab tab(nullptr, test::holding_at(services(), gate));

    tab.run_backup();
    ASSERT_TRUE(test::eventually([&] { return gate->has_waiter(); }));
    EXPECT_FALSE(tab.verify_button()->isEnabled());
    tab.verify_backup();
    EXPECT_FALSE(tab.is_verify_running());
    ASSERT_EQ(test::boxes_of(*dialogs_),
              (std::vector{std::pair(MessageKind::warning, QString("Backup Running"))}));
    EXPECT_EQ(dialogs_->last_request().message.text,
              "A backup is in progress. Verify the backup when it has finished.");
    gate->open();
    ASSERT_TRUE(test::process_events_until([&] { return !tab.is_backup_running(); }));
    ASSERT_TRUE(test::process_events_until([&] { return tab.verify_button()->isEnabled(); }));

    // The check has started: a backup asked for now is refused at once.
    dialogs_->reset();
    tab.verify_backup();
    EXPECT_EQ(tab.start_backup(UnavailableNotice::message_box), BackupStart::refused);
    EXPECT_FALSE(tab.is_backup_running());
    ASSERT_EQ(test::boxes_of(*dialogs_).size(), 1u);
    EXPECT_EQ(test::boxes_of(*dialogs_)[0],
              std::pair(MessageKind::warning, QString("Verify Running")));
    ASSERT_TRUE(wait_for_verify(tab));
    EXPECT_EQ(test::boxes_of(*dialogs_).back(),
              std::pair(MessageKind::information, QString("Backup Verified")));

    // Another program's backup holds the backup root's lock.
    dialogs_->reset();
    BackupRootLock other_run;
    ASSERT_EQ(other_run.try_acquire(world.backup), BackupRootLock::Outcome::acquired);
    tab.verify_backup();
    ASSERT_TRUE(wait_for_verify(tab));
    ASSERT_EQ(test::boxes_of(*dialogs_),
              (std::vector{std::pair(MessageKind::warning, QString("Backup Running"))}));
    EXPECT_THAT(dialogs_->last_request().message.text.toStdString(),
                HasSubstr("started by another program"));
}

}  // namespace
}  // namespace kestrova
