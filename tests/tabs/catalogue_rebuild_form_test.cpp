// "Rebuild Catalogue...": offered by the Backup and Recovery tabs where the
// catalogue is lost beside the dated folders of its backups, never for an
// empty folder (a drive not connected); the rebuild with its progress, the
// question before a new identity, and the tabs showing the files again.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <functional>

#include "app/settings/settings.h"
#include "engine/catalogue/database.h"
#include "tabs/backup_tab.h"
#include "tests/app/services/support/fake_clock.h"
#include "tests/tabs/support/recovery_tab_fixture.h"
#include "tests/tabs/support/stored_copies.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

const QString kRebuild = QStringLiteral("Rebuild Catalogue...");

class CatalogueRebuildFormTest : public test::RecoveryTabTest {
protected:
    // docs backed up on two days, and settings that know the backup set.
    void make_backups() {
        world_ = test::make_recovery_world();
        docs_ = world_.folder("docs");
        test::write_file_at(docs_ / "a.txt", "alpha", test::kJanuary);
        test::write_file_at(docs_ / "sub" / "b.txt", "bravo", test::kJanuary);
        ASSERT_TRUE(world_.back_up(docs_, "2025-03-01"));
        test::write_file_at(docs_ / "a.txt", "alpha, changed", test::kFebruary);
        ASSERT_TRUE(world_.back_up(docs_, "2025-03-02"));
        configure();
        known_id_ = QString::fromStdString(BackupDatabase(world_.catalogue()).catalogue_id());
        AppSettings settings;
        settings.set_backup_catalogue_id(known_id_);
        settings.set_last_backup_date(QStringLiteral("2025-03-02"));
        settings.sync();
    }

    BackupTabServices backup_services() {
        BackupTabServices result;
        result.dialogs = dialogs_;
        result.clock = std::make_shared<test::FakeClock>();
        return result;
    }

    static bool shown(const QWidget* widget) { return !widget->isHidden(); }

    QString known_id_;
    // The folder a case points the settings at instead; empty: none.
    fs::path empty_;
};

// Where the catalogue is lost beside its backups, both tabs offer the
// rebuild, and so do a backup and a check that meet it; an empty folder
// and a damaged catalogue without backups beside it are never offered one.
TEST_F(CatalogueRebuildFormTest, TheRebuildIsOfferedOnlyWhereDatedFoldersHoldBackups) {
    struct Case {
        const char* name;
        std::function<void()> lose;
        bool notice;         // the Backup tab says what is wrong
        QString start_box;   // what a backup started then says
        QString verify_box;  // what a check started then says
    };
    const auto point_at = [](const fs::path& folder) {
        AppSettings settings;
        settings.set_backup_directory(path_to_qstring(folder));
        settings.sync();
    };
    const Case cases[] = {
        {"missing beside its backups", [this] { fs::remove(world_.catalogue()); }, true,
         "Backup Catalogue Missing", "Backup Catalogue Missing"},
        {"empty beside its backups", [this] { test::write_file(world_.catalogue(), ""); }, true,
         "Backup Catalogue Empty", "Backup Catalogue Empty"},
        {"a table lost", [this] { test::run_sql(world_.catalogue(), "DROP TABLE file_versions"); },
         true, "Backup Catalogue Damaged", "Backup Catalogue Damaged"},
        {"not a database", [this] { test::write_file(world_.catalogue(), std::string(4096, 'x')); },
         true, "Backup Catalogue Damaged", "Backup Catalogue Damaged"},
        {"an empty folder (a drive not connected)",
         [&] {
             empty_ = test::make_scratch_dir("mount-point");
             point_at(empty_);
         },
         false, "Backup Location Not Available", "Nothing to Verify"},
        {"damaged, and no backups beside it",
         [&] {
             empty_ = test::make_scratch_dir("no-backups");
             test::write_file(catalogue_path(empty_), std::string(4096, 'x'));
             point_at(empty_);
         },
         true, "Backup Error", "Verify Failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make_backups();
        empty_.clear();
        c.lose();
        const bool offered = empty_.empty();
        dialogs_->reset();

        BackupTab tab(nullptr, backup_services());
        EXPECT_EQ(shown(tab.catalogue_rebuild_button()), offered);
        EXPECT_EQ(shown(tab.catalogue_notice_label()), c.notice);
        if (offered) {
            EXPECT_THAT(tab.catalogue_notice_label()->text().toStdString(),
                        HasSubstr("Rebuild it from the backup folders"));
        }

        // Unanswered, each offer is closed: nothing is rebuilt.
        tab.start_backup(UnavailableNotice::message_box);
        EXPECT_EQ(dialogs_->last_request().message.title, c.start_box);
        const auto offer = std::vector{std::pair(QMessageBox::Yes, kRebuild)};
        EXPECT_EQ(dialogs_->last_request().message.button_texts == offer, offered);
        tab.verify_backup();
        ASSERT_TRUE(test::process_events_until([&] { return !tab.is_verify_running(); }));
        EXPECT_EQ(dialogs_->last_request().message.title, c.verify_box);

        const auto recovery = make_tab();
        EXPECT_EQ(shown(recovery->catalogue_rebuild_button()), offered);
        EXPECT_EQ(recovery->file_tree()->topLevelItemCount(), 0);
        EXPECT_FALSE(tab.is_backup_running());
        if (c.start_box == "Backup Location Not Available") {
            EXPECT_TRUE(fs::is_empty(empty_)) << "nothing written there, not even a lock";
        }
    }
}

// The rebuild taken from a backup's offer reads the lost catalogue back from
// the folders; a new identity becomes the backup set only when the user says
// so, and the next backup then runs, or is refused as another set's.
TEST_F(CatalogueRebuildFormTest, ARebuildFromTheOfferShowsTheFilesAgainAndAsksBeforeANewIdentity) {
    for (const QMessageBox::StandardButton answer : {QMessageBox::Yes, QMessageBox::No}) {
        SCOPED_TRACE(answer == QMessageBox::Yes ? "the new identity used" : "not used");
        make_backups();
        fs::remove(world_.catalogue());
        dialogs_->reset();
        BackupTab tab(nullptr, backup_services());
        QSignalSpy rebuilt(&tab, &BackupTab::catalogue_rebuilt);

        dialogs_->answer_message(QMessageBox::Yes);  // the offer
        dialogs_->answer_message(QMessageBox::Ok);   // what was rebuilt
        dialogs_->answer_message(answer);            // the new identity
        EXPECT_EQ(tab.start_backup(UnavailableNotice::message_box),
                  BackupStart::location_not_available);
        ASSERT_TRUE(test::process_events_until([&] { return rebuilt.count() == 1; }));

        EXPECT_EQ(
            test::boxes_of(*dialogs_),
            (std::vector{std::pair(MessageKind::warning, QString("Backup Catalogue Missing")),
                         std::pair(MessageKind::information, QString("Catalogue Rebuilt")),
                         std::pair(MessageKind::question, QString("Use the Rebuilt Catalogue"))}));
        EXPECT_THAT(test::box_titled(*dialogs_, "Catalogue Rebuilt").text.toStdString(),
                    HasSubstr("Rebuilt the catalogue (it was missing): 2 sessions"));
        const QString rebuilt_id =
            QString::fromStdString(BackupDatabase(world_.catalogue()).catalogue_id());
        EXPECT_NE(rebuilt_id, known_id_);
        EXPECT_EQ(AppSettings().backup_catalogue_id(),
                  answer == QMessageBox::Yes ? rebuilt_id : known_id_);
        EXPECT_FALSE(shown(tab.catalogue_notice_label()));
        EXPECT_FALSE(shown(tab.catalogue_rebuild_button()));
        EXPECT_EQ(tab.files_label()->text(), "Files: 2");

        const auto recovery = make_tab();
        ASSERT_NE(item_at(*recovery, docs_ / "sub" / "b.txt"), nullptr);
        click(*recovery, item_at(*recovery, docs_ / "a.txt"));
        EXPECT_EQ(recovery->versions_table()->rowCount(), 2) << "both days' copies";

        dialogs_->reset();
        const BackupStart next = tab.start_backup(UnavailableNotice::message_box);
        if (answer == QMessageBox::Yes) {
            EXPECT_EQ(next, BackupStart::started);
            ASSERT_TRUE(test::process_events_until([&] { return !tab.is_backup_running(); }));
        } else {
            EXPECT_EQ(next, BackupStart::location_not_available);
        }
    }
}

// A damaged catalogue still tells its identity: the rebuild from the
// Recovery tab's button keeps it, asks nothing about it, keeps the old file
// beside the new one and shows the files in the tree.
TEST_F(CatalogueRebuildFormTest, ADamagedCatalogueRebuiltFromTheRecoveryTabKeepsItsIdentity) {
    make_backups();
    test::run_sql(world_.catalogue(), "DROP TABLE file_versions");
    const auto tab = make_tab();
    EXPECT_EQ(test::boxes_of(*dialogs_),
              (std::vector{std::pair(MessageKind::warning, QString("Backup Catalogue Damaged"))}))
        << "the load that met it offered the rebuild";
    ASSERT_TRUE(shown(tab->catalogue_rebuild_button()));
    EXPECT_EQ(tab->file_tree()->topLevelItemCount(), 0);

    dialogs_->reset();
    QSignalSpy rebuilt(tab.get(), &RecoveryTab::catalogue_rebuilt);
    tab->catalogue_rebuild_button()->click();
    ASSERT_TRUE(test::process_events_until([&] { return rebuilt.count() == 1; }));
    EXPECT_EQ(test::boxes_of(*dialogs_),
              (std::vector{std::pair(MessageKind::information, QString("Catalogue Rebuilt"))}));
    EXPECT_THAT(dialogs_->last_request().message.text.toStdString(),
                HasSubstr("The backup set kept its identity " + known_id_.toStdString()));
    EXPECT_EQ(AppSettings().backup_catalogue_id(), known_id_);
    EXPECT_FALSE(shown(tab->catalogue_notice_label()));
    EXPECT_FALSE(shown(tab->catalogue_rebuild_button()));
    EXPECT_NE(item_at(*tab, docs_ / "sub" / "b.txt"), nullptr);
    int kept = 0;
    for (const auto& entry : fs::directory_iterator(world_.backup)) {
        kept += entry.path().filename().string().starts_with("kestrova.db.before-rebuild-");
    }
    EXPECT_EQ(kept, 1);
}

}  // namespace
}  // namespace kestrova
