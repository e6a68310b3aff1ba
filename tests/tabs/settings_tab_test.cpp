// The Settings tab's own settings: what it loads, what Save stores, the
// folder and location changes behind their warnings, and the user's
// exclusion patterns.

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QTreeWidget>

#include "app/settings/settings.h"
#include "engine/catalogue/database.h"
#include "tests/tabs/support/settings_tab_fixture.h"
#include "tests/wizard/support/wizard_fixture.h"

namespace kestrova {
namespace {

using test::DialogRequestType;
using test::SettingsTabTest;

QStringList entries(const QListWidget* list) {
    QStringList texts;
    for (int row = 0; row < list->count(); ++row) {
        texts.append(list->item(row)->text());
    }
    return texts;
}

const QStringList kBuiltins = {"*.tmp", "*.temp",       "*.log",     "*.cache",  "__pycache__",
                               ".git",  "node_modules", "Thumbs.db", ".DS_Store"};

TEST_F(SettingsTabTest, FolderListShowsTheStoredFoldersOrTheHintWhenThereAreNone) {
    struct Case {
        const char* stored;
        QStringList shown;
    };
    const Case cases[] = {
        {"", {"(No folders selected - click 'Change Folders' to select)"}},
        {" , ,  ", {}},
        {"/home/a, /home/b c ,,/srv", {"/home/a", "/home/b c", "/srv"}},
    };
    for (const Case& c : cases) {
        set_stored("included_folders", c.stored);
        auto tab = make_tab();
        EXPECT_EQ(entries(tab->folder_list()), c.shown) << c.stored;
    }
}

TEST_F(SettingsTabTest, LoadShowsDefaultsThenStoredValues) {
    {
        auto tab = make_tab();
        EXPECT_TRUE(tab->schedule_enabled()->isChecked());
        EXPECT_EQ(tab->schedule_time()->time(), QTime(2, 0));
        EXPECT_EQ(tab->schedule_time()->displayFormat(), "hh:mm AP");
        EXPECT_TRUE(tab->schedule_time()->isEnabled());
        EXPECT_FALSE(tab->backup_on_shutdown()->isChecked());
        EXPECT_FALSE(tab->catch_up_missed_backup()->isChecked());
        EXPECT_TRUE(tab->auto_start()->isChecked());
        EXPECT_FALSE(tab->start_minimized()->isChecked());
        EXPECT_TRUE(tab->show_notifications()->isChecked());
        EXPECT_TRUE(tab->backup_dir_input()->isReadOnly());
    }
    set_stored("backup_directory", "/mnt/backup drive");
    set_stored("scheduled_backup_enabled", false);
    set_stored("schedule_hour", 23);
    set_stored("schedule_minute", 45);
    set_stored("backup_on_shutdown", true);
    set_stored("catch_up_missed_backup", true);
    set_stored("auto_start", false);
    set_stored("start_minimized", true);
    set_stored("show_tray_notification", false);
    auto tab = make_tab();
    EXPECT_EQ(tab->backup_dir_input()->text(), "/mnt/backup drive");
    EXPECT_FALSE(tab->schedule_enabled()->isChecked());
    EXPECT_FALSE(tab->schedule_time()->isEnabled());
    EXPECT_EQ(tab->schedule_time()->time(), QTime(23, 45));
    EXPECT_TRUE(tab->backup_on_shutdown()->isChecked());
    EXPECT_TRUE(tab->catch_up_missed_backup()->isChecked());
    EXPECT_FALSE(tab->auto_start()->isChecked());
    EXPECT_TRUE(tab->start_minimized()->isChecked());
    EXPECT_FALSE(tab->show_notifications()->isChecked());

    tab->schedule_enabled()->setChecked(true);
    EXPECT_TRUE(tab->schedule_time()->isEnabled());
}

TEST_F(SettingsTabTest, SaveStoresEveryOptionWritesAutoStartAndReArmsTheScheduler) {
    auto tab = make_tab();
    tab->schedule_enabled()->setChecked(false);
    // Stored while the editor is disabled, too.
    tab->schedule_time()->setTime(QTime(21, 30));
    tab->backup_on_shutdown()->setChecked(true);
    tab->catch_up_missed_backup()->setChecked(true);
    tab->start_minimized()->setChecked(true);
    tab->show_notifications()->setChecked(false);
    dialogs_->answer_message(QMessageBox::Ok);
    tab->save_button()->click();

    EXPECT_EQ(stored("scheduled_backup_enabled").toString(), "false");
    EXPECT_EQ(stored("schedule_hour").toInt(), 21);
    EXPECT_EQ(stored("schedule_minute").toInt(), 30);
    EXPECT_EQ(stored("backup_on_shutdown").toString(), "true");
    EXPECT_EQ(stored("catch_up_missed_backup").toString(), "true");
    EXPECT_EQ(stored("auto_start").toString(), "true");
    EXPECT_EQ(stored("start_minimized").toString(), "true");
    EXPECT_EQ(stored("show_tray_notification").toString(), "false");
    EXPECT_EQ(auto_start_writes_, 1);
    EXPECT_EQ(auto_start_removals_, 0);
    EXPECT_EQ(timer_setups_, 1);
    const auto& box = dialogs_->last_request().message;
    EXPECT_EQ(box.kind, MessageKind::information);
    EXPECT_EQ(box.title, "Settings Saved");
    EXPECT_EQ(box.text, "Your settings have been saved successfully.");

    // Cleared: the entry is removed on every save instead.
    tab->auto_start()->setChecked(false);
    tab->save_button()->click();
    EXPECT_EQ(auto_start_writes_, 1);
    EXPECT_EQ(auto_start_removals_, 1);
    EXPECT_EQ(timer_setups_, 2);
}

TEST_F(SettingsTabTest, AutoStartFailureWarnsAndTheSaveStillEnds) {
    auto_start_error_ = "Permission denied: /x/autostart";
    auto tab = make_tab();
    tab->save_button()->click();
    EXPECT_EQ(box_titles(), QStringList({"Auto-Start Error", "Settings Saved"}));
    EXPECT_EQ(dialogs_->requests()[0].message.text,
              "Could not enable auto-start:\nPermission denied: /x/autostart");
    EXPECT_EQ(stored("auto_start").toString(), "true");
    EXPECT_EQ(timer_setups_, 1);
}

// The dialog's OK, as a click on it reaches the dialog.
void press_ok(QDialog& dialog) {
    dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
}

TEST_F(SettingsTabTest, ChangeFoldersStoresTheCheckedFoldersAndReloadsEverything) {
    test::make_folders(drive_, {"docs/a", "docs/b", "photos", "music"});
    set_stored("included_folders", "/old");
    set_stored("excluded_file_types", "*.iso");
    set_stored("exclude_large_files", true);
    set_stored("max_file_size_mb", 700);
    auto tab = make_tab();
    tab->schedule_time()->setTime(QTime(5, 5));  // unsaved: lost on reload
    EXPECT_TRUE(tab->excluded_folder_list()->isHidden());
    EXPECT_TRUE(tab->excluded_folders_title()->isHidden());

    dialogs_->answer_message(QMessageBox::Yes);
    bool page_started_from_stored_values = false;
    dialogs_->answer_modal(QDialog::Accepted, [&](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Select Folders to Backup");
        EXPECT_EQ(dialog.minimumSize(), QSize(750, 650));
        auto* page = dialog.findChild<ExclusionsPage*>();
        ASSERT_NE(page, nullptr);
        page_started_from_stored_values = page->file_types_edit()->toPlainText() == "*.iso" &&
                                          page->size_limit_check()->isChecked() &&
                                          page->size_limit_spin()->value() == 700;
        QTreeWidgetItem* root = page->root_item();
        ASSERT_NE(root, nullptr);
        // The stored folder, outside this tree's root, is ticked.
        EXPECT_EQ(page->get_checked_folders(), QStringList({"/old"}));
        page->folder_tree()->topLevelItem(1)->setCheckState(ExclusionsPage::kNameColumn,
                                                            Qt::Unchecked);
        root->setExpanded(true);
        QTreeWidgetItem* docs = test::child_named(root, "docs");
        docs->setCheckState(ExclusionsPage::kNameColumn, Qt::Checked);
        test::child_named(docs, "b")->setCheckState(ExclusionsPage::kNameColumn, Qt::Unchecked);
        test::child_named(root, "music")->setCheckState(ExclusionsPage::kNameColumn, Qt::Checked);
        page->file_types_edit()->setPlainText("*.iso\n*.vmdk");
        page->size_limit_check()->setChecked(false);
        press_ok(dialog);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    });
    tab->change_folders_button()->click();

    EXPECT_TRUE(page_started_from_stored_values);
    const QString docs = test::text_of(drive_ / "docs");
    const QString music = test::text_of(drive_ / "music");
    const QString excluded = test::text_of(drive_ / "docs" / "b");
    const AppSettings settings;
    EXPECT_EQ(settings.included_folders(), QStringList({docs, music}));
    EXPECT_EQ(settings.excluded_folders(), QStringList({excluded}));
    EXPECT_FALSE(store().contains("included_folders"));
    EXPECT_EQ(stored("excluded_file_types").toString(), "*.iso\n*.vmdk");
    EXPECT_EQ(stored("exclude_large_files").toString(), "false");
    const auto& question = dialogs_->requests()[0].message;
    EXPECT_EQ(question.title, "Change Source Folders");
    EXPECT_EQ(question.default_button, QMessageBox::Yes);
    const auto& box = dialogs_->last_request().message;
    EXPECT_EQ(box.title, "Folders Updated");
    EXPECT_EQ(box.text,
              "Successfully updated folder selection.\n\n2 folder(s) will be backed up.\n\n"
              "Run a new backup to include the changes.");
    EXPECT_EQ(entries(tab->folder_list()), QStringList({docs, music}));
    EXPECT_EQ(entries(tab->excluded_folder_list()), QStringList({excluded}));
    EXPECT_FALSE(tab->excluded_folder_list()->isHidden());
    EXPECT_FALSE(tab->excluded_folders_title()->isHidden());
    EXPECT_EQ(entries(tab->exclusion_list()), kBuiltins + QStringList({"*.iso", "*.vmdk"}));
    EXPECT_EQ(tab->schedule_time()->time(), QTime(2, 0));
}

// Opening the dialog only to change the size limit used to wipe the folder
// list: the tree opened unticked.
TEST_F(SettingsTabTest, ChangeFoldersOpensWithTheStoredSelectionAndOkKeepsIt) {
    test::make_folders(drive_, {"home/u/Smith, John/old", "home/u/music", "srv"});
    const QString smith = test::text_of(drive_ / "home" / "u" / "Smith, John");
    const QString old = test::text_of(drive_ / "home" / "u" / "Smith, John" / "old");
    const QString srv = test::text_of(drive_ / "srv");
    {
        AppSettings settings;
        settings.set_included_folders({smith, srv});
        settings.set_excluded_folders({old});
        settings.sync();
    }
    auto tab = make_tab();
    EXPECT_EQ(entries(tab->folder_list()), QStringList({smith, srv}));
    EXPECT_EQ(entries(tab->excluded_folder_list()), QStringList({old}));

    dialogs_->answer_message(QMessageBox::Yes);
    dialogs_->answer_modal(QDialog::Accepted, [&](QDialog& dialog) {
        auto* page = dialog.findChild<ExclusionsPage*>();
        QTreeWidgetItem* user =
            test::child_named(test::child_named(page->root_item(), "home"), "u");
        ASSERT_NE(user, nullptr);
        EXPECT_EQ(test::child_named(user, "Smith, John")->checkState(ExclusionsPage::kNameColumn),
                  Qt::PartiallyChecked);
        EXPECT_EQ(
            test::child_named(page->root_item(), "srv")->checkState(ExclusionsPage::kNameColumn),
            Qt::Checked);
        page->size_limit_check()->setChecked(true);
        press_ok(dialog);
    });
    tab->change_folders_button()->click();

    const AppSettings settings;
    EXPECT_EQ(settings.included_folders(), QStringList({smith, srv}));
    EXPECT_EQ(settings.excluded_folders(), QStringList({old}));
    EXPECT_TRUE(settings.exclude_large_files());
    EXPECT_EQ(entries(tab->folder_list()), QStringList({smith, srv}));
}

// An older settings file split "Smith, John" in two: the list says which
// entry names no folder, and OK in the dialog drops it.
TEST_F(SettingsTabTest, AnEntryThatIsNotAFullPathIsMarkedAndOkDropsIt) {
    set_stored("included_folders", "/home/u/Smith, John");
    auto tab = make_tab();
    EXPECT_EQ(entries(tab->folder_list()),
              QStringList({"/home/u/Smith", "John  (not a full path - not backed up)"}));

    dialogs_->answer_message(QMessageBox::Yes);
    dialogs_->answer_modal(QDialog::Accepted, [&](QDialog& dialog) {
        EXPECT_EQ(dialog.findChild<ExclusionsPage*>()->get_checked_folders(),
                  QStringList({"/home/u/Smith"}));
        press_ok(dialog);
    });
    tab->change_folders_button()->click();
    EXPECT_EQ(AppSettings().included_folders(), QStringList({"/home/u/Smith"}));
    EXPECT_TRUE(AppSettings().refused_folder_entries().isEmpty());
}

TEST_F(SettingsTabTest, ChangeFoldersDeclinedCancelledOrEmpty) {
    set_stored("included_folders", "/old");
    auto tab = make_tab();

    dialogs_->answer_message(QMessageBox::No);
    tab->change_folders_button()->click();
    EXPECT_EQ(dialogs_->requests().size(), 1u);

    dialogs_->answer_message(QMessageBox::Yes);
    dialogs_->answer_modal(QDialog::Rejected);
    tab->change_folders_button()->click();
    EXPECT_EQ(AppSettings().included_folders(), QStringList({"/old"}));
    EXPECT_EQ(box_titles().size(), 2);

    // OK with nothing ticked asks first; No keeps the dialog open.
    dialogs_->reset();
    dialogs_->answer_message(QMessageBox::Yes);
    dialogs_->answer_message(QMessageBox::No);
    dialogs_->answer_modal(QDialog::Rejected, [&](QDialog& dialog) {
        auto* page = dialog.findChild<ExclusionsPage*>();
        page->deselect_all();
        press_ok(dialog);
        EXPECT_NE(dialog.result(), QDialog::Accepted);
    });
    tab->change_folders_button()->click();
    ASSERT_EQ(box_titles(), QStringList({"Change Source Folders", "No Folders Selected"}));
    // Asked from inside the dialog, after the dialog's own request.
    const MessageRequest& question = dialogs_->requests()[2].message;
    EXPECT_EQ(question.kind, MessageKind::question);
    EXPECT_EQ(question.text,
              "No folders are selected, so backups will copy nothing until you choose some.\n\n"
              "You can also choose them later with \"Change Folders...\" on the Settings "
              "tab.\n\nContinue without any folders?");
    EXPECT_EQ(question.default_button, QMessageBox::No);
    EXPECT_EQ(question.escape_button, QMessageBox::No);
    EXPECT_EQ(AppSettings().included_folders(), QStringList({"/old"}));

    // Yes stores the empty selection.
    dialogs_->reset();
    dialogs_->answer_message(QMessageBox::Yes);
    dialogs_->answer_message(QMessageBox::Yes);
    dialogs_->answer_modal(QDialog::Accepted, [&](QDialog& dialog) {
        dialog.findChild<ExclusionsPage*>()->deselect_all();
        press_ok(dialog);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    });
    tab->change_folders_button()->click();
    EXPECT_TRUE(AppSettings().included_folders().isEmpty());
    EXPECT_TRUE(dialogs_->last_request().message.text.contains("\n\n0 folder(s) will be"));
    EXPECT_EQ(entries(tab->folder_list()),
              QStringList({"(No folders selected - click 'Change Folders' to select)"}));
}

TEST_F(SettingsTabTest, ChangeBackupLocationWarnsThenStoresTheChoiceAsGiven) {
    set_stored("backup_directory", "/old/backup");
    auto tab = make_tab();

    dialogs_->answer_message(QMessageBox::No);
    tab->change_backup_button()->click();
    const auto& warning = dialogs_->last_request().message;
    EXPECT_EQ(warning.kind, MessageKind::warning);
    EXPECT_EQ(warning.title, "⚠️ CRITICAL WARNING");
    EXPECT_EQ(warning.default_button, QMessageBox::No);
    EXPECT_EQ(warning.text_format, Qt::RichText);
    EXPECT_TRUE(warning.text.startsWith("<b>Changing the backup directory is a MAJOR change!</b>"));
    EXPECT_EQ(dialogs_->requests().size(), 1u);

    // Yes, then the chooser is cancelled: nothing, and no message.
    dialogs_->answer_message(QMessageBox::Yes);
    dialogs_->answer_path(QString());
    tab->change_backup_button()->click();
    EXPECT_EQ(dialogs_->last_request().type, DialogRequestType::existing_directory);
    EXPECT_EQ(dialogs_->last_request().caption, "Select New Backup Directory");
    EXPECT_EQ(dialogs_->last_request().directory, "/old/backup");
    EXPECT_EQ(stored("backup_directory").toString(), "/old/backup");

    std::filesystem::create_directories(drive_ / "new" / "backup");
    const QString chosen = QString::fromStdString((drive_ / "new").string()) + "//backup";
    dialogs_->answer_message(QMessageBox::Yes);
    dialogs_->answer_path(chosen);
    tab->change_backup_button()->click();
    EXPECT_EQ(stored("backup_directory").toString(), chosen);
    EXPECT_EQ(tab->backup_dir_input()->text(), chosen);
    EXPECT_EQ(shown_locations_, QStringList({chosen}));
    EXPECT_EQ(dialogs_->last_request().message.title, "Backup Directory Changed");
}

TEST_F(SettingsTabTest, AChosenBackupLocationIsAdoptedOrStartsANewSetThere) {
    const std::filesystem::path holding = drive_ / "earlier";
    std::filesystem::create_directories(holding);
    std::string earlier_id;
    {
        BackupDatabase catalogue(holding / kCatalogueFileName);
        earlier_id = catalogue.catalogue_id();
    }
    test::write_file(drive_ / "a-file", "x");
    struct Case {
        const char* name;
        std::filesystem::path chosen;
        const char* message;  // the start of the box's text
        bool stored;
    };
    const Case cases[] = {
        {"a folder holding a backup set", holding,
         "Backup directory has been changed.\n\nThe backups already in this folder are used", true},
        {"an empty folder", drive_, "Backup directory has been changed.\n\nA new backup will be",
         true},
        {"a place where no catalogue can be made", drive_ / "a-file",
         "Cannot use this folder as the backup directory:\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set_stored("backup_directory", "/old/backup");
        set_stored("backup_catalogue_id", "0123456789abcdef0123456789abcdef");
        auto tab = make_tab();
        const QString chosen = QString::fromStdString(c.chosen.string());
        dialogs_->answer_message(QMessageBox::Yes);
        dialogs_->answer_path(chosen);
        tab->change_backup_button()->click();
        EXPECT_TRUE(dialogs_->last_request().message.text.startsWith(c.message))
            << dialogs_->last_request().message.text.toStdString();
        if (!c.stored) {
            EXPECT_EQ(stored("backup_directory").toString(), "/old/backup");
            EXPECT_EQ(stored("backup_catalogue_id").toString(), "0123456789abcdef0123456789abcdef");
            continue;
        }
        const std::string id = BackupDatabase(c.chosen / kCatalogueFileName).catalogue_id();
        EXPECT_EQ(stored("backup_directory").toString(), chosen);
        EXPECT_EQ(stored("backup_catalogue_id").toString().toStdString(), id);
        EXPECT_EQ(id == earlier_id, c.chosen == holding);
    }
}

TEST_F(SettingsTabTest, PatternsAreTheBuiltinsThenTheUsersOwnStoredAtOnce) {
    set_stored("excluded_file_types", "*.iso\n\n  *.vmdk  \n");
    auto tab = make_tab();
    EXPECT_EQ(entries(tab->exclusion_list()), kBuiltins + QStringList({"*.iso", "*.vmdk"}));

    dialogs_->answer_text(QStringLiteral("*.bak"));
    tab->add_pattern_button()->click();
    const auto& input = dialogs_->last_request();
    EXPECT_EQ(input.caption, "Add Exclusion Pattern");
    EXPECT_EQ(input.directory,
              "Enter file/folder pattern to exclude:\n(e.g., *.tmp, .git, __pycache__)");
    EXPECT_EQ(AppSettings().excluded_file_types(), QStringList({"*.iso", "*.vmdk", "*.bak"}));

    // Cancelled or empty: nothing.
    dialogs_->answer_text(std::nullopt);
    tab->add_pattern_button()->click();
    dialogs_->answer_text(QStringLiteral("   "));
    tab->add_pattern_button()->click();
    EXPECT_EQ(tab->exclusion_list()->count(), 12);

    // A built-in entry cannot be removed; the user's can.
    tab->exclusion_list()->setCurrentRow(3);
    EXPECT_FALSE(tab->remove_pattern_button()->isEnabled());
    tab->remove_exclusion_pattern();
    EXPECT_EQ(tab->exclusion_list()->count(), 12);
    tab->exclusion_list()->setCurrentRow(tab->first_user_pattern_row() + 1);
    ASSERT_TRUE(tab->remove_pattern_button()->isEnabled());
    tab->remove_pattern_button()->click();
    EXPECT_EQ(AppSettings().excluded_file_types(), QStringList({"*.iso", "*.bak"}));
    EXPECT_EQ(entries(tab->exclusion_list()), kBuiltins + QStringList({"*.iso", "*.bak"}));
}

}  // namespace
}  // namespace kestrova
