// The Recovery tab's versions table and restores, on catalogues made by
// real backups: what lands where, with which content and modification time.

#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include "engine/catalogue/database.h"
#include "platform/file_system.h"
#include "platform/standard_folders.h"
#include "tests/tabs/support/recovery_tab_fixture.h"

namespace kestrova {
namespace {

using test::kFebruary;
using test::kJanuary;
using test::kMarch;
using test::kNotUtf8Name;
using test::RecoveryTabTest;
using test::write_file_at;

QStringList column_texts(const QTableWidget& table, int column) {
    QStringList texts;
    for (int row = 0; row < table.rowCount(); ++row) {
        texts.append(table.item(row, column)->text());
    }
    return texts;
}

bool action_buttons_enabled(const RecoveryTab& tab) {
    const bool enabled = tab.restore_original_button()->isEnabled();
    EXPECT_EQ(tab.restore_custom_button()->isEnabled(), enabled);
    EXPECT_EQ(tab.compare_button()->isEnabled(), enabled);
    return enabled;
}

// The stored copy of every version of `relative_path` in the catalogue.
std::vector<std::filesystem::path> stored_copies(const std::filesystem::path& catalogue,
                                                 const std::string& relative_path) {
    BackupDatabase db(catalogue);
    std::vector<std::filesystem::path> copies;
    for (const FileVersion& version : db.get_file_versions_by_path(relative_path)) {
        copies.push_back(platform::path_from_utf8(version.backup_folder) / relative_path);
    }
    return copies;
}

QString restored_text(const std::filesystem::path& file) {
    return "File restored successfully to:\n" + path_to_qstring(file);
}

TEST_F(RecoveryTabTest, AClickedFileListsItsVersionsNewestFirst) {
    make_catalogue();
    configure();
    const auto tab = make_tab();
    QTableWidget* table = tab->versions_table();

    QTreeWidgetItem* report = item_at(*tab, docs_ / "report.docx");
    click(*tab, report);
    EXPECT_EQ(tab->current_file_id(), file_node_of(report)->id);
    EXPECT_EQ(tab->selected_file_label()->text(), "<b>report.docx</b>");
    EXPECT_EQ(tab->selected_file_label()->styleSheet(), "QLabel { color: #2c3e50; }");
    ASSERT_EQ(table->rowCount(), 3);
    EXPECT_EQ(column_texts(*table, 1), QStringList({"2025-03-01", "2025-02-01", "2025-01-01"}));
    EXPECT_EQ(column_texts(*table, 2), QStringList({"3.00 KB", "1.50 KB", "10.00 B"}));
    EXPECT_EQ(column_texts(*table, 3), QStringList({"Current", "Previous", "Previous"}));
    EXPECT_EQ(table->item(0, 3)->foreground().color(), QColor(Qt::darkGreen));
    EXPECT_EQ(table->item(1, 3)->foreground().style(), Qt::NoBrush);
    const QStringList modified = column_texts(*table, 0);
    EXPECT_GT(modified[0], modified[1]);
    EXPECT_GT(modified[1], modified[2]);
    // Shown in a narrow window with a large font, the times keep their
    // seconds, which may be all that tells two versions apart.
    QFont large = table->font();
    large.setPointSize(15);
    table->setFont(large);
    tab->resize(640, 480);
    tab->show();
    click(*tab, report);
    for (const QString& text : column_texts(*table, 0)) {
        EXPECT_GT(table->columnWidth(0), QFontMetrics(large).horizontalAdvance(text))
            << text.toStdString();
    }
    EXPECT_NE(table->item(0, 0)->data(Qt::UserRole), table->item(1, 0)->data(Qt::UserRole));
    EXPECT_FALSE(action_buttons_enabled(*tab)) << "no version chosen yet";

    table->selectRow(1);
    EXPECT_TRUE(action_buttons_enabled(*tab));

    // Moving the current item with the keyboard loads nothing.
    tab->file_tree()->setCurrentItem(item_at(*tab, docs_ / "b.txt"));
    EXPECT_EQ(table->rowCount(), 3);
    EXPECT_EQ(tab->selected_file_label()->text(), "<b>report.docx</b>");

    // Another file's versions start unselected.
    click(*tab, item_at(*tab, docs_ / "gone.txt"));
    EXPECT_EQ(tab->selected_file_label()->text(), "<b>gone.txt</b> (DELETED)");
    EXPECT_EQ(table->rowCount(), 1);
    EXPECT_FALSE(action_buttons_enabled(*tab));

    // Markup in a name shows as it is; the raw path is what a restore reads.
    click(*tab, item_at(*tab, docs_ / "a<b>&c.txt"));
    EXPECT_EQ(tab->selected_file_label()->text(), "<b>a&lt;b&gt;&amp;c.txt</b>");
    EXPECT_EQ(tab->selected_relative_path(), "a<b>&c.txt");

    table->selectRow(0);
    click(*tab, item_at(*tab, docs_ / "Sub"));
    EXPECT_EQ(tab->selected_file_label()->text(), "Select a file to view versions");
    EXPECT_EQ(table->rowCount(), 0);
    EXPECT_FALSE(tab->current_file_id());
    EXPECT_FALSE(action_buttons_enabled(*tab));
    EXPECT_TRUE(dialogs_->requests().empty());
}

TEST_F(RecoveryTabTest, LoadingVersionsWithAutoSelectChoosesTheNewest) {
    make_catalogue();
    configure();
    const auto tab = make_tab();

    tab->load_file_versions(file_node_of(item_at(*tab, docs_ / "report.docx"))->id, std::nullopt,
                            true);
    EXPECT_EQ(tab->versions_table()->currentRow(), 0);
    EXPECT_EQ(tab->versions_table()->selectedItems().size(), 4);
    EXPECT_TRUE(action_buttons_enabled(*tab));

    tab->load_file_versions(999999, std::nullopt, true);
    EXPECT_EQ(tab->versions_table()->rowCount(), 0);
    EXPECT_FALSE(action_buttons_enabled(*tab));
}

TEST_F(RecoveryTabTest, RestoreToOriginalPutsTheChosenVersionBackWhereTheFileWas) {
    make_catalogue();
    struct Case {
        std::string relative_path;
        int row;
        std::string content;
        std::time_t modified;
    };
    const Case cases[] = {
        {"report.docx", 1, std::string(1536, 'b'), kFebruary},
        {"Sub/Copy (2).txt", 0, "docs Sub/Copy (2).txt", kJanuary},
        {"a<b>&c.txt", 0, "docs a<b>&c.txt", kJanuary},
        {kNotUtf8Name, 0, "not UTF-8", kJanuary},
        // Deleted since: it comes back.
        {"gone.txt", 0, "docs gone.txt", kJanuary},
    };
    for (const Case& c : cases) {
        if (c.relative_path != "gone.txt") {
            write_file_at(docs_ / c.relative_path, "changed since", kMarch + 60);
        }
    }
    configure();
    const auto tab = make_tab();

    for (const Case& c : cases) {
        SCOPED_TRACE(c.relative_path);
        dialogs_->reset();
        dialogs_->answer_message(QMessageBox::Yes);
        choose_version(*tab, docs_ / c.relative_path, c.row);
        tab->restore_original_button()->click();

        const std::filesystem::path restored = docs_ / c.relative_path;
        EXPECT_EQ(test::read_file(restored), c.content);
        EXPECT_EQ(test::modified_seconds(restored), c.modified);
        ASSERT_EQ(messages().size(), 2u);
        const MessageRequest confirm = messages()[0];
        EXPECT_EQ(confirm.kind, MessageKind::question);
        EXPECT_EQ(confirm.title, "Confirm Restore");
        EXPECT_EQ(confirm.text,
                  "Restore this version of:\n" + display_text(c.relative_path) +
                      "\n\nTo: " + path_to_qstring(docs_) +
                      "\n\n⚠️ This will overwrite the existing file if it exists!");
        EXPECT_EQ(confirm.buttons, QMessageBox::Yes | QMessageBox::No);
        EXPECT_EQ(confirm.default_button, QMessageBox::No);
        EXPECT_EQ(confirm.text_format, Qt::PlainText);
        EXPECT_EQ(messages()[1].kind, MessageKind::information);
        EXPECT_EQ(messages()[1].title, "Restore Complete");
        EXPECT_EQ(messages()[1].text, restored_text(restored));
    }
}

TEST_F(RecoveryTabTest, ARelativePathOfTwoSourceFoldersIsTwoFilesEachRestoredToItsOwnFolder) {
    make_catalogue();
    configure();
    const auto tab = make_tab();
    for (const auto& [folder, content] :
         {std::pair{docs_, "docs shared.txt"}, std::pair{data_, "data shared.txt"}}) {
        SCOPED_TRACE(folder.string());
        click(*tab, item_at(*tab, folder / "shared.txt"));
        ASSERT_EQ(tab->versions_table()->rowCount(), 1);
        EXPECT_EQ(tab->versions_table()->item(0, 3)->text(), "Current");

        test::write_file(folder / "shared.txt", "changed since");
        dialogs_->reset();
        dialogs_->answer_message(QMessageBox::Yes);
        tab->versions_table()->selectRow(0);
        tab->restore_original_button()->click();
        EXPECT_EQ(test::read_file(folder / "shared.txt"), content);
        ASSERT_EQ(messages().size(), 2u);
        EXPECT_TRUE(messages()[0].text.contains("To: " + path_to_qstring(folder)));
    }
}

TEST_F(RecoveryTabTest, RestoreToCustomRebuildsTheFileFoldersBelowTheChosenFolder) {
    make_catalogue();
    configure();
    const auto tab = make_tab();
    const std::filesystem::path target = world_.folder("restore here");
    choose_version(*tab, docs_ / "Sub" / "file.txt");
    const std::filesystem::path restored = target / "Sub" / "file.txt";

    // Cancelling the picker does nothing and asks nothing more.
    tab->restore_custom_button()->click();
    ASSERT_EQ(dialogs_->requests().size(), 1u);
    EXPECT_EQ(dialogs_->last_request().type, test::DialogRequestType::existing_directory);
    EXPECT_EQ(dialogs_->last_request().caption, "Select Restore Location");
    EXPECT_EQ(dialogs_->last_request().directory, path_to_qstring(platform::home_folder()));
    EXPECT_TRUE(std::filesystem::is_empty(target));

    // "No" to the confirmation restores nothing.
    dialogs_->answer_path(path_to_qstring(target));
    dialogs_->answer_message(QMessageBox::No);
    tab->restore_custom_button()->click();
    EXPECT_TRUE(std::filesystem::is_empty(target));
    EXPECT_EQ(messages().size(), 1u);

    dialogs_->answer_path(path_to_qstring(target));
    dialogs_->answer_message(QMessageBox::Yes);
    tab->restore_custom_button()->click();
    EXPECT_EQ(test::read_file(restored), "docs Sub/file.txt");
    EXPECT_EQ(test::modified_seconds(restored), kJanuary);
    EXPECT_TRUE(messages()[1].text.endsWith("To: " + path_to_qstring(target) +
                                            "\n\n⚠️ This will overwrite the existing file if "
                                            "it exists!"));
    EXPECT_EQ(messages().back().text, restored_text(restored));
}

TEST_F(RecoveryTabTest, AfterAReloadRestoresStillWorkWhileCompareDoesNothing) {
    make_catalogue();
    configure();
    const auto tab = make_tab();
    choose_version(*tab, docs_ / "Sub" / "file.txt");
    // Another tab was current in between: the tree comes back with no
    // current item, the label and the versions table stay.
    tab->load_file_tree();
    ASSERT_EQ(tab->file_tree()->currentItem(), nullptr);

    tab->compare_button()->click();
    EXPECT_TRUE(dialogs_->requests().empty());
    EXPECT_EQ(comparison_folders_made_, 0);

    std::filesystem::remove(docs_ / "Sub" / "file.txt");
    dialogs_->answer_message(QMessageBox::Yes);
    tab->restore_original_button()->click();
    EXPECT_EQ(test::read_file(docs_ / "Sub" / "file.txt"), "docs Sub/file.txt");
}

// A stored copy that no longer holds what was backed up is named in the
// error box, and the user's current file stays as it is.
TEST_F(RecoveryTabTest, ADamagedStoredCopyIsNamedInTheRestoresErrorBox) {
    make_catalogue();
    configure();
    const auto tab = make_tab();
    for (const auto& copy : stored_copies(world_.catalogue(), "Sub/file.txt")) {
        write_file_at(copy, "decayed", kJanuary);
    }
    write_file_at(docs_ / "Sub" / "file.txt", "current work", kMarch);

    choose_version(*tab, docs_ / "Sub" / "file.txt");
    dialogs_->answer_message(QMessageBox::Yes);
    tab->restore_original_button()->click();
    ASSERT_EQ(messages().size(), 2u);
    EXPECT_EQ(messages()[1].kind, MessageKind::critical);
    EXPECT_EQ(messages()[1].title, "Restore Failed");
    EXPECT_EQ(messages()[1].text,
              "The stored copy of Sub/file.txt is damaged (its digest does not match the "
              "catalogue)");
    EXPECT_EQ(test::read_file(docs_ / "Sub" / "file.txt"), "current work");
}

TEST_F(RecoveryTabTest, RestoresThatCannotBeDoneSayWhy) {
    make_catalogue();
    configure();
    const auto tab = make_tab();
    const std::filesystem::path target = world_.folder("restore here");

    // The stored copy is gone: the engine refuses, the reason is in its log.
    for (const auto& copy : stored_copies(world_.catalogue(), "b.txt")) {
        std::filesystem::remove(copy);
    }
    choose_version(*tab, docs_ / "b.txt");
    dialogs_->answer_path(path_to_qstring(target));
    dialogs_->answer_message(QMessageBox::Yes);
    tab->restore_custom_button()->click();
    ASSERT_EQ(messages().size(), 2u);
    EXPECT_EQ(messages()[1].kind, MessageKind::critical);
    EXPECT_EQ(messages()[1].title, "Restore Failed");
    EXPECT_EQ(messages()[1].text, "Failed to restore file. Check the logs for details.");
    EXPECT_FALSE(std::filesystem::exists(target / "b.txt"));

    // The settings now name another catalogue, which knows neither the
    // chosen file nor its newest version.
    test::RecoveryWorld other = test::make_recovery_world();
    const std::filesystem::path other_source = other.folder("other");
    write_file_at(other_source / "other.txt", "other", kJanuary);
    ASSERT_TRUE(other.back_up(other_source, "2025-01-01"));
    choose_version(*tab, docs_ / "report.docx");
    test::configure_settings(path_to_qstring(other_source), path_to_qstring(other.backup));
    tab->load_file_tree();

    struct Case {
        QPushButton* button;
        QString text;
    };
    const Case cases[] = {
        {tab->restore_original_button(), "Source directory not configured."},
        {tab->restore_custom_button(), "File information not found."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        dialogs_->reset();
        dialogs_->answer_path(path_to_qstring(target));
        c.button->click();
        ASSERT_EQ(messages().size(), 1u);
        EXPECT_EQ(messages()[0].kind, MessageKind::critical);
        EXPECT_EQ(messages()[0].title, "Error");
        EXPECT_EQ(messages()[0].text, c.text);
    }
    EXPECT_TRUE(std::filesystem::is_empty(target));
}

}  // namespace
}  // namespace kestrova
