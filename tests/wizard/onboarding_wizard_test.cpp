// The first-run wizard driven as a user would: the pages and their rules,
// the location's checks, Back, Finish and Cancel.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimeEdit>
#include <algorithm>

#include "app/services/auto_start.h"
#include "app/settings/settings.h"
#include "engine/catalogue/database.h"
#include "tests/support/button_room.h"
#include "tests/wizard/support/wizard_fixture.h"
#include "wizard/schedule_page.h"
#include "wizard/welcome_page.h"
#include "wizard/wizard_texts.h"

namespace kestrova {
namespace {

using test::child_named;
using test::DialogRequestType;
using test::make_folders;
using test::text_of;

class OnboardingWizardTest : public test::WizardTest {
protected:
    static bool next_enabled(const OnboardingWizard& wizard) {
        return wizard.button(QWizard::NextButton)->isEnabled();
    }

    // From the welcome page to the location page, with the tree's root
    // ticked unless `tick_root` is false.
    static void go_to_location_page(OnboardingWizard& wizard, bool tick_root = true) {
        wizard.welcome_page()->terms_check()->setChecked(true);
        wizard.next();
        if (tick_root) {
            wizard.exclusions_page()->root_item()->setCheckState(0, Qt::Checked);
        }
        wizard.next();
        ASSERT_EQ(wizard.currentId(), OnboardingWizard::location_page_id);
    }

    // From the welcome page to the last page, with `location` as the backup
    // location (an answer for the same-drive question is the test's own).
    void go_to_last_page(OnboardingWizard& wizard, const QString& location, bool tick_root = true) {
        go_to_location_page(wizard, tick_root);
        wizard.location_page()->location_edit()->setText(location);
        wizard.next();
        ASSERT_EQ(wizard.currentId(), OnboardingWizard::schedule_page_id);
        wizard.next();
        ASSERT_EQ(wizard.currentId(), OnboardingWizard::completion_page_id);
    }
};

TEST_F(OnboardingWizardTest, FivePagesWithTheirTitlesAndTheWindowsLook) {
    desktop_ = platform::Desktop::windows;
    const auto wizard = make_wizard();
    EXPECT_EQ(wizard->windowTitle(), "Kestrova Setup Wizard");
    EXPECT_EQ(wizard->wizardStyle(), QWizard::ModernStyle);
    EXPECT_EQ(wizard->minimumSize(), QSize(750, 650));
    EXPECT_EQ(wizard->size(), QSize(800, 700));
    EXPECT_EQ(wizard->buttonText(QWizard::FinishButton), "Finish && Run First Backup");
    const std::pair<const char*, const char*> titles[] = {
        {"Welcome to Kestrova", "Let's set up your intelligent backup solution"},
        {"Select Folders to Backup",
         "Choose which folders from your C: drive to include in your backup"},
        {"Backup Location", "Choose where to store your backups"},
        {"Backup Schedule", "Configure when backups should run automatically"},
        {"Setup Complete!", "Kestrova is ready to protect your files"},
    };
    ASSERT_EQ(wizard->pageIds(), QList<int>({0, 1, 2, 3, 4}));
    for (int id = 0; id < 5; ++id) {
        EXPECT_EQ(wizard->page(id)->title(), titles[id].first);
        EXPECT_EQ(wizard->page(id)->subTitle(), titles[id].second);
    }
    EXPECT_EQ(wizard->currentId(), OnboardingWizard::welcome_page_id);
}

// Each page takes the texts that name the system from its desktop's table:
// the one the build chose, or the other one when a test asks for it.
TEST_F(OnboardingWizardTest, EveryButtonKeepsRoomBesideItsText) {
    const auto wizard = make_wizard();
    test::expect_room_beside_button_texts(*wizard);
}

TEST_F(OnboardingWizardTest, EveryPageSpeaksOfTheChosenDesktop) {
    for (const platform::Desktop desktop :
         {platform::Desktop::windows, platform::Desktop::linux_desktop}) {
        SCOPED_TRACE(desktop == platform::Desktop::windows ? "Windows" : "Linux");
        desktop_ = desktop;
        const auto wizard = make_wizard();
        const auto shows_label = [](const QWidget* page, const QString& text) {
            const QList<QLabel*> labels = page->findChildren<QLabel*>();
            return std::any_of(labels.begin(), labels.end(),
                               [&](const QLabel* label) { return label->text().contains(text); });
        };
        const auto utf8 = [](const char* text) { return QString::fromUtf8(text); };

        EXPECT_EQ(wizard->welcome_page()->security_note_label()->text(),
                  utf8(kWelcomePageTexts[desktop].security_note));
        const ExclusionsPageTexts& exclusions = kExclusionsPageTexts[desktop];
        EXPECT_EQ(wizard->exclusions_page()->subTitle(), utf8(exclusions.subtitle));
        EXPECT_TRUE(shows_label(wizard->exclusions_page(),
                                utf8(exclusions.whole_drive_tip_lead).toHtmlEscaped()));
        EXPECT_TRUE(shows_label(wizard->exclusions_page(), utf8(exclusions.pro_tip)));
        const BackupLocationPageTexts& location = kBackupLocationPageTexts[desktop];
        EXPECT_TRUE(shows_label(wizard->location_page(), utf8(location.description)));
        EXPECT_TRUE(
            shows_label(wizard->location_page(), utf8(location.cloud_storage_tip).toHtmlEscaped()));
        EXPECT_EQ(wizard->location_page()->location_edit()->placeholderText(),
                  utf8(location.placeholder));
        EXPECT_EQ(wizard->schedule_page()->auto_start_check()->text(),
                  utf8(kSchedulePageTexts[desktop].auto_start));

        go_to_location_page(*wizard);
        wizard->location_page()->location_edit()->setText(text_of(root_ / "on-system"));
        location_on_system_drive_ = true;
        dialogs_->answer_message(QMessageBox::No);
        wizard->next();
        EXPECT_EQ(dialogs_->last_request().message.text, utf8(location.same_drive_warning));
        wizard->reject();
    }
}

TEST_F(OnboardingWizardTest, NextLeavesTheWelcomePageOnlyWithTheTermsAccepted) {
    const auto wizard = make_wizard();
    WelcomePage* welcome = wizard->welcome_page();
    EXPECT_FALSE(welcome->terms_check()->isChecked());
    EXPECT_FALSE(next_enabled(*wizard));
    welcome->terms_check()->setChecked(true);
    EXPECT_TRUE(next_enabled(*wizard));
    welcome->terms_check()->setChecked(false);
    EXPECT_FALSE(next_enabled(*wizard));
    wizard->button(QWizard::NextButton)->click();
    wizard->next();
    EXPECT_EQ(wizard->currentId(), OnboardingWizard::welcome_page_id);
    // A click on the terms' text ticks the box, as a check box's own would.
    QTest::mouseClick(welcome->terms_text_label(), Qt::LeftButton);
    EXPECT_TRUE(welcome->terms_check()->isChecked());
    wizard->button(QWizard::NextButton)->click();
    EXPECT_EQ(wizard->currentId(), OnboardingWizard::exclusions_page_id);

    // The terms' link names the page it opens.
    const QString text = welcome->terms_link_label()->text();
    EXPECT_TRUE(text.startsWith("View full terms at: <a href=\"")) << text.toStdString();
    const QString address = product_page_address("terms.html");
    EXPECT_TRUE(text.contains(">" + address + "</a>")) << text.toStdString();
    emit welcome->terms_link_label()->linkActivated(address);
    EXPECT_EQ(opened_, QStringList({address}));
}

TEST_F(OnboardingWizardTest, TheFolderPageNeedsNoSelectionAndIsBuiltAfreshOnEachEntry) {
    make_folders(root_, {"docs", "music"});
    const auto wizard = make_wizard();
    wizard->welcome_page()->terms_check()->setChecked(true);
    wizard->next();
    ASSERT_EQ(wizard->currentId(), OnboardingWizard::exclusions_page_id);
    EXPECT_TRUE(next_enabled(*wizard));
    ExclusionsPage* page = wizard->exclusions_page();
    child_named(page->root_item(), "docs")->setCheckState(0, Qt::Checked);
    page->file_types_edit()->setPlainText("*.iso");

    // Back resets the page's fields; the tree is rebuilt when entered again.
    wizard->back();
    EXPECT_EQ(page->file_types_edit()->toPlainText(), "");
    EXPECT_TRUE(wizard->welcome_page()->terms_check()->isChecked());
    wizard->next();
    EXPECT_TRUE(page->get_checked_folders().isEmpty());
}

TEST_F(OnboardingWizardTest, TheLocationIsMandatoryAndEachCheckKeepsTheUserWhenItFails) {
    desktop_ = platform::Desktop::windows;
    const auto wizard = make_wizard();
    go_to_location_page(*wizard);
    QLineEdit* edit = wizard->location_page()->location_edit();
    EXPECT_FALSE(next_enabled(*wizard));

    // On the system drive: the question, No by default; No stays.
    const std::filesystem::path target = root_ / "backups" / "nested";
    edit->setText(text_of(target));
    EXPECT_TRUE(next_enabled(*wizard));
    location_on_system_drive_ = true;
    dialogs_->answer_message(QMessageBox::No);
    wizard->next();
    EXPECT_EQ(wizard->currentId(), OnboardingWizard::location_page_id);
    ASSERT_EQ(dialogs_->requests().size(), 1u);
    const MessageRequest& question = dialogs_->last_request().message;
    EXPECT_EQ(question.kind, MessageKind::warning) << "a question with the warning icon";
    EXPECT_EQ(question.title, "Same Drive Warning");
    EXPECT_EQ(
        question.text,
        "⚠️ Backup is on the C: drive!\n\nThis is NOT recommended. If the C: drive fails, "
        "you'll lose both your files AND backups.\n\nAre you sure you want to continue?");
    EXPECT_EQ(question.buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(question.default_button, QMessageBox::No);
    EXPECT_EQ(question.escape_button, QMessageBox::No);
    EXPECT_FALSE(std::filesystem::exists(target));

    // Yes goes on and makes the folder with its parents.
    dialogs_->answer_message(QMessageBox::Yes);
    wizard->next();
    EXPECT_EQ(wizard->currentId(), OnboardingWizard::schedule_page_id);
    EXPECT_TRUE(std::filesystem::is_directory(target));
    EXPECT_EQ(checked_locations_.back(), target);
}

TEST_F(OnboardingWizardTest, ALocationThatCannotBeCreatedShowsWhyAndStays) {
    test::write_file(root_ / "a-file", "x");
    struct Case {
        const char* name;
        std::filesystem::path location;
    };
    const Case cases[] = {
        {"an existing file", root_ / "a-file"},
        {"below a file", root_ / "a-file" / "backups"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs_->reset();
        const auto wizard = make_wizard();
        go_to_location_page(*wizard);
        wizard->location_page()->location_edit()->setText(text_of(c.location));
        wizard->next();
        EXPECT_EQ(wizard->currentId(), OnboardingWizard::location_page_id);
        ASSERT_EQ(dialogs_->requests().size(), 1u);
        const MessageRequest& box = dialogs_->last_request().message;
        EXPECT_EQ(box.kind, MessageKind::critical);
        EXPECT_EQ(box.title, "Error");
        EXPECT_TRUE(box.text.startsWith("Cannot create backup directory:\n"))
            << box.text.toStdString();
        EXPECT_GT(box.text.size(), QString("Cannot create backup directory:\n").size());
    }
}

TEST_F(OnboardingWizardTest, AFolderHoldingABackupSetIsAdoptedAndAnotherStartsOne) {
    const std::filesystem::path earlier = test::make_scratch_dir("earlier-backups");
    std::string earlier_id;
    {
        BackupDatabase catalogue(earlier / kCatalogueFileName);
        catalogue.create_backup_session("2025-03-01", text_of(earlier / "2025-03-01").toStdString(),
                                        "/");
        earlier_id = catalogue.catalogue_id();
    }
    struct Case {
        const char* name;
        std::filesystem::path location;
        bool adopted;
    };
    const Case cases[] = {
        {"a folder with the backups of an earlier installation", earlier, true},
        {"an empty folder", root_ / "fresh", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto wizard = make_wizard();
        go_to_last_page(*wizard, text_of(c.location));
        wizard->accept();
        BackupDatabase catalogue(c.location / kCatalogueFileName);
        EXPECT_EQ(store().value("backup_catalogue_id").toString().toStdString(),
                  catalogue.catalogue_id());
        EXPECT_EQ(catalogue.catalogue_id() == earlier_id, c.adopted);
        EXPECT_EQ(catalogue.get_backup_sessions().size(), c.adopted ? 1u : 0u);
    }
}

TEST_F(OnboardingWizardTest, ARelativeLocationIsStoredFromTheWorkingFolderOfItsEntry) {
    const std::filesystem::path work = test::make_scratch_dir("work");
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(text_of(work)));
    const auto wizard = make_wizard();
    go_to_last_page(*wizard, "relative/backups");
    QDir::setCurrent(previous);
    EXPECT_TRUE(std::filesystem::is_directory(work / "relative" / "backups"));
    EXPECT_EQ(wizard->location_page()->location_edit()->text(),
              text_of(work / "relative" / "backups"));
    wizard->accept();
    EXPECT_EQ(store().value("backup_directory").toString(), text_of(work / "relative" / "backups"));
}

TEST_F(OnboardingWizardTest, BrowseReplacesTheTextOnlyWhenAFolderIsChosen) {
    const auto wizard = make_wizard();
    go_to_location_page(*wizard);
    BackupLocationPage* page = wizard->location_page();
    page->location_edit()->setText("/start/here");
    dialogs_->answer_path("");
    page->browse_button()->click();
    EXPECT_EQ(page->location_edit()->text(), "/start/here");
    EXPECT_EQ(dialogs_->last_request().type, DialogRequestType::existing_directory);
    EXPECT_EQ(dialogs_->last_request().caption, "Select Backup Directory");
    EXPECT_EQ(dialogs_->last_request().directory, "/start/here");
    dialogs_->answer_path("/chosen");
    page->browse_button()->click();
    EXPECT_EQ(page->location_edit()->text(), "/chosen");
}

TEST_F(OnboardingWizardTest, TheScheduleTogglesItsTimeAndBackResetsItsFieldsButNotTheTime) {
    const auto wizard = make_wizard();
    go_to_last_page(*wizard, text_of(root_ / "b"));
    wizard->back();
    SchedulePage* page = wizard->schedule_page();
    EXPECT_TRUE(page->auto_start_check()->isChecked());
    EXPECT_TRUE(page->scheduled_check()->isChecked());
    EXPECT_FALSE(page->backup_on_shutdown_check()->isChecked());
    EXPECT_EQ(page->get_schedule_time(), QTime(2, 0));
    EXPECT_EQ(page->time_edit()->displayFormat(), "hh:mm AP");
    page->scheduled_check()->setChecked(false);
    EXPECT_FALSE(page->time_edit()->isEnabled());
    page->backup_on_shutdown_check()->setChecked(true);
    page->time_edit()->setTime(QTime(23, 45));

    wizard->back();
    EXPECT_EQ(wizard->currentId(), OnboardingWizard::location_page_id);
    EXPECT_TRUE(page->scheduled_check()->isChecked());
    EXPECT_FALSE(page->backup_on_shutdown_check()->isChecked());
    EXPECT_EQ(page->get_schedule_time(), QTime(23, 45));
}

TEST_F(OnboardingWizardTest, FinishWritesTheWholeConfigurationAndTheAutoStartEntry) {
    make_folders(root_, {"docs/a", "docs/b", "music"});
    const auto wizard = make_wizard();
    wizard->welcome_page()->terms_check()->setChecked(true);
    wizard->next();
    ExclusionsPage* folders = wizard->exclusions_page();
    QTreeWidgetItem* docs = child_named(folders->root_item(), "docs");
    docs->setCheckState(0, Qt::Checked);
    child_named(docs, "b")->setCheckState(0, Qt::Unchecked);
    child_named(folders->root_item(), "music")->setCheckState(0, Qt::Checked);
    folders->file_types_edit()->setPlainText(" *.mp4\n*.ISO \n");
    folders->size_limit_check()->setChecked(true);
    folders->size_limit_spin()->setValue(750);
    wizard->next();
    const QString location = text_of(root_ / "backups");
    wizard->location_page()->location_edit()->setText(location);
    wizard->next();
    wizard->schedule_page()->time_edit()->setTime(QTime(21, 7));
    wizard->schedule_page()->backup_on_shutdown_check()->setChecked(true);
    wizard->next();
    ASSERT_EQ(wizard->currentId(), OnboardingWizard::completion_page_id);

    wizard->button(QWizard::FinishButton)->click();
    EXPECT_EQ(wizard->result(), QDialog::Accepted);
    auto settings = store();
    EXPECT_EQ(settings.allKeys().size(), 14);
    // The folder has its new backup set's catalogue now.
    const QString catalogue_id = QString::fromStdString(
        BackupDatabase(root_ / "backups" / kCatalogueFileName).catalogue_id());
    const std::pair<const char*, QString> expected[] = {
        {"source_directory", "/"},
        {"backup_directory", location},
        {"backup_catalogue_id", catalogue_id},
        {"excluded_file_types", " *.mp4\n*.ISO \n"},
        {"exclude_large_files", "true"},
        {"max_file_size_mb", "750"},
        {"auto_start", "true"},
        {"scheduled_backup_enabled", "true"},
        {"backup_on_shutdown", "true"},
        {"schedule_hour", "21"},
        {"schedule_minute", "7"},
        {"setup_complete", "true"},
    };
    for (const auto& [key, value] : expected) {
        EXPECT_EQ(settings.value(key).toString(), value) << key;
    }
    // "docs" stays a source folder, with all that is made there later; "b"
    // is left out of it.
    EXPECT_EQ(settings.value("source_folders").toStringList(),
              QStringList({text_of(root_ / "docs"), text_of(root_ / "music")}));
    EXPECT_EQ(settings.value("excluded_folders").toString(), text_of(root_ / "docs" / "b"));
    EXPECT_EQ(auto_start_writes_, 1);
    EXPECT_EQ(auto_start_removals_, 0);
    EXPECT_TRUE(dialogs_->requests().empty());
}

TEST_F(OnboardingWizardTest, FinishWithDefaultsStoresTheLimitAndAnEmptyFolderList) {
    const auto wizard = make_wizard();
    wizard->schedule_page()->auto_start_check()->setChecked(false);
    go_to_last_page(*wizard, text_of(root_ / "b"), false);
    dialogs_->answer_message(QMessageBox::Yes);
    wizard->accept();
    EXPECT_EQ(wizard->result(), QDialog::Accepted);
    AppSettings settings_read;
    EXPECT_TRUE(settings_read.included_folders().isEmpty());
    EXPECT_TRUE(settings_read.excluded_folders().isEmpty());
    auto settings = store();
    EXPECT_FALSE(settings.contains("included_folders"));
    EXPECT_EQ(settings.value("exclude_large_files").toString(), "false");
    EXPECT_EQ(settings.value("max_file_size_mb").toString(), "500");
    EXPECT_EQ(settings.value("schedule_hour").toString(), "2");
    EXPECT_EQ(settings.value("schedule_minute").toString(), "0");
    EXPECT_EQ(settings.value("auto_start").toString(), "false");
    EXPECT_EQ(settings.value("setup_complete").toString(), "true");
    // With the box cleared no entry is touched, none is removed.
    EXPECT_EQ(auto_start_writes_, 0);
    EXPECT_EQ(auto_start_removals_, 0);
    // The one question: the empty selection, answered Yes above.
    ASSERT_EQ(dialogs_->requests().size(), 1u);
    EXPECT_EQ(dialogs_->last_request().message.title, "No Folders Selected");
}

// Finish with nothing ticked used to store an empty list at once, and the
// run then backed up the whole system root.
TEST_F(OnboardingWizardTest, FinishWithNothingTickedAsksAndNoStaysOnThePage) {
    const auto wizard = make_wizard();
    go_to_last_page(*wizard, text_of(root_ / "b"), false);
    dialogs_->answer_message(QMessageBox::No);
    wizard->button(QWizard::FinishButton)->click();

    ASSERT_EQ(dialogs_->requests().size(), 1u);
    const MessageRequest& question = dialogs_->last_request().message;
    EXPECT_EQ(question.kind, MessageKind::question);
    EXPECT_EQ(question.title, "No Folders Selected");
    EXPECT_EQ(question.text,
              "No folders are selected, so backups will copy nothing until you choose some.\n\n"
              "You can also choose them later with \"Change Folders...\" on the Settings "
              "tab.\n\nContinue without any folders?");
    EXPECT_EQ(question.buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(question.default_button, QMessageBox::No);
    EXPECT_EQ(question.escape_button, QMessageBox::No);
    EXPECT_TRUE(wizard->isVisible());
    EXPECT_NE(wizard->result(), QDialog::Accepted);
    EXPECT_EQ(wizard->currentId(), OnboardingWizard::completion_page_id);
    EXPECT_TRUE(store().allKeys().isEmpty());
    EXPECT_EQ(auto_start_writes_, 0);

    // Back to the folders: with one ticked, Finish asks nothing.
    wizard->back();
    wizard->back();
    wizard->back();
    ASSERT_EQ(wizard->currentId(), OnboardingWizard::exclusions_page_id);
    make_folders(root_, {"docs"});
    wizard->exclusions_page()->build_folder_tree();
    child_named(wizard->exclusions_page()->root_item(), "docs")->setCheckState(0, Qt::Checked);
    wizard->next();
    wizard->location_page()->location_edit()->setText(text_of(root_ / "b"));
    wizard->next();
    wizard->next();
    ASSERT_EQ(wizard->currentId(), OnboardingWizard::completion_page_id);
    wizard->button(QWizard::FinishButton)->click();
    EXPECT_EQ(wizard->result(), QDialog::Accepted);
    EXPECT_EQ(dialogs_->requests().size(), 1u);
    EXPECT_EQ(AppSettings().included_folders(), QStringList({text_of(root_ / "docs")}));
}

TEST_F(OnboardingWizardTest, AnEntryThatCannotBeWrittenWarnsAndTheWizardStillFinishes) {
    auto_start_error_ = "Not a directory: /x/autostart";
    const auto wizard = make_wizard();
    go_to_last_page(*wizard, text_of(root_ / "b"));
    wizard->accept();
    EXPECT_EQ(wizard->result(), QDialog::Accepted);
    ASSERT_EQ(dialogs_->requests().size(), 1u);
    const MessageRequest& box = dialogs_->last_request().message;
    EXPECT_EQ(box.kind, MessageKind::warning);
    EXPECT_EQ(box.title, "Auto-Start Warning");
    EXPECT_EQ(box.text,
              "Could not enable auto-start:\nNot a directory: /x/autostart\n\n"
              "You can enable this manually later in Settings.");
    EXPECT_EQ(store().value("auto_start").toString(), "true");
    EXPECT_EQ(store().value("setup_complete").toString(), "true");
}

TEST_F(OnboardingWizardTest, CancelOnAnyPageWritesNothing) {
    for (int page = 0; page <= OnboardingWizard::completion_page_id; ++page) {
        SCOPED_TRACE(page);
        const auto wizard = make_wizard();
        wizard->welcome_page()->terms_check()->setChecked(true);
        location_on_system_drive_ = false;
        while (wizard->currentId() < page) {
            if (wizard->currentId() == OnboardingWizard::location_page_id) {
                wizard->location_page()->location_edit()->setText(text_of(root_ / "c"));
            }
            wizard->next();
        }
        wizard->reject();
        EXPECT_EQ(wizard->result(), QDialog::Rejected);
        EXPECT_TRUE(store().allKeys().isEmpty());
        EXPECT_EQ(auto_start_writes_, 0);
    }
}

TEST(AutoStartOperations, EachOperationReportsItsOwnFailure) {
    struct Case {
        const char* name;
        void (*operation)(QWidget*, UserDialogs&, const AutoStartEntry&);
        std::optional<std::string> write_error;
        std::optional<std::string> remove_error;
        const char* title;  // nullptr: no box
        const char* text;
    };
    const Case cases[] = {
        {"enable",
         enable_auto_start,
         "disk full",
         {},
         "Auto-Start Error",
         "Could not enable auto-start:\ndisk full"},
        {"enable succeeds", enable_auto_start, {}, "unused", nullptr, nullptr},
        {"disable",
         disable_auto_start,
         {},
         "Is a directory",
         "Auto-Start Error",
         "Could not disable auto-start:\nIs a directory"},
        {"disable succeeds", disable_auto_start, "unused", {}, nullptr, nullptr},
        {"setup",
         setup_auto_start,
         "denied",
         {},
         "Auto-Start Warning",
         "Could not enable auto-start:\ndenied\n\nYou can enable this manually later in "
         "Settings."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScriptedDialogs dialogs;
        AutoStartEntry entry;
        entry.write = [&] { return c.write_error; };
        entry.remove = [&] { return c.remove_error; };
        c.operation(nullptr, dialogs, entry);
        if (c.title == nullptr) {
            EXPECT_TRUE(dialogs.requests().empty());
            continue;
        }
        ASSERT_EQ(dialogs.requests().size(), 1u);
        EXPECT_EQ(dialogs.last_request().message.kind, MessageKind::warning);
        EXPECT_EQ(dialogs.last_request().message.title, c.title);
        EXPECT_EQ(dialogs.last_request().message.text, c.text);
    }
}

}  // namespace
}  // namespace kestrova
