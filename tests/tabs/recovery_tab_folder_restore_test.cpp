// "Restore Folder..." on the Recovery tab: a folder of one source folder
// restored as it was at a chosen moment, to a chosen folder or its original
// place; files already there replaced only after a question that counts
// them; a file that cannot be restored listed at the end without stopping
// the others.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTextEdit>
#include <map>
#include <optional>

#include "tabs/folder_restore_dialog.h"
#include "tabs/report_dialog.h"
#include "tests/support/scoped_time_zone.h"
#include "tests/tabs/support/recovery_tab_fixture.h"
#include "tests/tabs/support/stored_copies.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// A tree as relative path -> (bytes, modification time in seconds).
using Tree = std::map<std::string, std::pair<std::string, std::time_t>>;

Tree tree_below(const fs::path& folder) {
    Tree tree;
    for (const auto& [relative, bytes] : test::files_below(folder)) {
        tree[relative] = {bytes, test::modified_seconds(folder / relative)};
    }
    return tree;
}

// Only the files below `folder` of `tree`.
Tree part_below(const Tree& tree, const std::string& folder) {
    Tree part;
    for (const auto& [relative, file] : tree) {
        if (folder.empty() || relative.starts_with(folder + "/")) {
            part[relative] = file;
        }
    }
    return part;
}

class FolderRestoreFormTest : public test::RecoveryTabTest {
protected:
    // docs backed up three times, with changes and a deletion between the
    // runs, each run's session starting at noon UTC on its day.
    void SetUp() override {
        RecoveryTabTest::SetUp();
        change("a.txt", "a, first", 1);
        change("sub/b.txt", "b, first", 2);
        change("sub/gone.txt", "gone in February", 3);
        run("2025-01-01");
        change("a.txt", "a, second and longer", 4);
        fs::remove(docs_ / "sub" / "gone.txt");
        change("sub/new.txt", "new in February", 5);
        run("2025-02-01");
        change("a.txt", "a, third", 6);
        run("2025-03-01");
        configure();
    }

    void change(const std::string& relative, const std::string& bytes, int hour) {
        test::write_file_at(docs_ / relative, bytes, test::kJanuary + hour * 3600);
    }

    void run(const std::string& day) {
        ASSERT_TRUE(world_.back_up(docs_, day));
        test::run_sql(world_.catalogue(),
                      "UPDATE backup_sessions SET created_at = '" + day +
                          " 12:00:00' WHERE id = (SELECT MAX(id) FROM backup_sessions)");
        trees_.push_back(tree_below(docs_));
    }

    // Fills the dialog as a user would: the moment, and a folder through
    // the chooser (none: the original location).
    void answer_dialog(const QDateTime& moment, const std::optional<fs::path>& folder) {
        if (folder) {
            dialogs_->answer_path(path_to_qstring(*folder));
        }
        dialogs_->answer_modal(QDialog::Accepted, [moment, folder](QDialog& dialog) {
            auto& restore = dynamic_cast<FolderRestoreDialog&>(dialog);
            restore.moment_edit()->setDateTime(moment);
            if (folder) {
                restore.choose_button()->click();
            }
        });
    }

    // Runs the events until a box or dialog of `title` was asked for.
    bool wait_for(const QString& title) {
        return test::process_events_until([&] {
            for (const auto& request : dialogs_->requests()) {
                if (request.message.title == title || request.caption == title) {
                    return true;
                }
            }
            return false;
        });
    }

    static QDateTime at(const char* text) {
        return QDateTime::fromString(QString::fromLatin1(text),
                                     QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }

    test::ScopedTimeZone utc_{"UTC0"};
    std::vector<Tree> trees_;  // docs after each run
};

// Each moment gives the folder as the last run before it left it, the
// deleted file left out, at its relative place below the chosen folder,
// bytes and modification times alike; before the first run there is none.
TEST_F(FolderRestoreFormTest, TheFolderComesBackAsItWasAtTheChosenMoment) {
    struct Case {
        const char* moment;
        const char* folder;              // below docs; "" for docs itself
        std::optional<std::size_t> run;  // whose tree; none: nothing to restore
    };
    const Case cases[] = {
        {"2025-01-15 00:00:00", "", 0},
        {"2025-02-15 00:00:00", "", 1},
        {"2025-03-15 00:00:00", "", 2},
        {"2025-02-01 12:00:00", "", 1},
        {"2025-02-01 11:59:59", "", 0},
        {"2025-02-15 00:00:00", "sub", 1},
        {"2024-12-31 23:00:00", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.moment) + " " + c.folder);
        dialogs_->reset();
        const fs::path target = test::make_scratch_dir("restored");
        const auto tab = make_tab();
        click(*tab, item_at(*tab, std::string(c.folder).empty() ? docs_ : docs_ / c.folder));
        ASSERT_TRUE(tab->restore_folder_button()->isEnabled());

        answer_dialog(at(c.moment), target);
        tab->restore_folder_button()->click();
        if (!c.run) {
            EXPECT_EQ(dialogs_->last_request().message.title, "Nothing to Restore");
            EXPECT_TRUE(fs::is_empty(target));
            continue;
        }
        ASSERT_TRUE(wait_for("Folder Restored"));
        const Tree expected = part_below(trees_[*c.run], c.folder);
        EXPECT_EQ(tree_below(target), expected);
        EXPECT_THAT(dialogs_->last_request().message.text.toStdString(),
                    StartsWith("Restored " + std::to_string(expected.size()) + " of " +
                               std::to_string(expected.size()) + " files"));
    }
}

// Files already in the target are counted and replaced only when the user
// says so; a copy that fails its check stops nothing after it and is
// listed at the end, to be copied.
TEST_F(FolderRestoreFormTest, AsksBeforeReplacingFilesAndListsTheFileItCouldNotRestore) {
    test::write_file(test::stored_copy(world_.backup, "2025-01-01", "b.txt"), "B, FIRST");
    using Files = std::map<std::string, std::string>;
    const Files before{{"a.txt", "mine"}, {"sub/new.txt", "mine too"}};
    for (const QMessageBox::StandardButton answer :
         {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel}) {
        SCOPED_TRACE(answer);
        dialogs_->reset();
        const fs::path target = test::make_scratch_dir("restored");
        for (const auto& [relative, bytes] : before) {
            test::write_file(target / relative, bytes);
        }
        const auto tab = make_tab();
        click(*tab, item_at(*tab, docs_));
        answer_dialog(at("2025-03-15 00:00:00"), target);
        dialogs_->answer_message(answer);
        QString report;
        dialogs_->answer_modal(QDialog::Accepted, [&](QDialog& dialog) {
            auto& list = dynamic_cast<ReportDialog&>(dialog);
            report = list.report_view()->toPlainText();
            list.copy_button()->click();
        });
        tab->restore_folder_button()->click();

        const MessageRequest question = test::box_titled(*dialogs_, "Replace Existing Files");
        EXPECT_THAT(question.text.toStdString(),
                    StartsWith("2 of the 3 files to restore already exist below:\n" +
                               platform::path_to_utf8(target) + "\n"));
        if (answer == QMessageBox::Cancel) {
            EXPECT_EQ(dialogs_->requests().size(), 3u) << "the dialog, chooser and question";
            EXPECT_EQ(test::files_below(target), before);
            continue;
        }
        ASSERT_TRUE(wait_for("Folder Restore (1 file not restored)"));
        const bool replace = answer == QMessageBox::Yes;
        const Files replaced{{"a.txt", "a, third"}, {"sub/new.txt", "new in February"}};
        EXPECT_EQ(test::files_below(target), replace ? replaced : before)
            << "sub/b.txt failed, sub/new.txt after it did not";
        EXPECT_THAT(report.toStdString(),
                    HasSubstr(replace ? "Restored 2 of 3 files" : "Restored 0 of 3 files"));
        EXPECT_THAT(report.toStdString(), HasSubstr("Not restored:\n1. sub/b.txt\n   Error: "));
        if (!replace) {
            EXPECT_THAT(report.toStdString(),
                        HasSubstr("Already there, kept as they were:\n- a.txt\n- sub/new.txt\n"));
        }
        EXPECT_THAT(QApplication::clipboard()->text().toStdString(), StartsWith("sub/b.txt: "));
    }
}

// The original location takes each file back to where it was backed up
// from: the files deleted there since come back, the one still there stays,
// and the question names it as one.
TEST_F(FolderRestoreFormTest, TheOriginalLocationGetsBackWhatWasDeletedThere) {
    fs::remove(docs_ / "a.txt");
    fs::remove(docs_ / "sub" / "new.txt");
    test::write_file(docs_ / "sub" / "b.txt", "changed since");
    const auto tab = make_tab();
    click(*tab, item_at(*tab, docs_));
    answer_dialog(at("2025-03-15 00:00:00"), std::nullopt);
    dialogs_->answer_message(QMessageBox::No);
    tab->restore_folder_button()->click();
    ASSERT_TRUE(wait_for("Folder Restored"));
    EXPECT_THAT(test::box_titled(*dialogs_, "Replace Existing Files").text.toStdString(),
                StartsWith("1 of the 3 files to restore already exists below:\n" +
                           platform::path_to_utf8(docs_) + "\n\nReplace it with"));
    EXPECT_THAT(dialogs_->last_request().message.text.toStdString(),
                StartsWith("Restored 2 of 3 files (23.00 B); 1 skipped (already there)"));
    EXPECT_EQ(test::read_file(docs_ / "a.txt"), "a, third");
    EXPECT_EQ(test::read_file(docs_ / "sub" / "new.txt"), "new in February");
    EXPECT_EQ(test::read_file(docs_ / "sub" / "b.txt"), "changed since");
}

// The button follows the current item: a folder in a source folder, not a
// file, not a folder above every source folder. Where source folders nest,
// the dialog asks which one to restore from, the innermost first.
TEST_F(FolderRestoreFormTest, OnlyAFolderInASourceFolderCanBeRestoredAndNestedSourcesAreChosen) {
    ASSERT_TRUE(world_.back_up(docs_ / "sub", "2025-03-02"));
    const auto tab = make_tab();
    const struct {
        fs::path item;
        bool enabled;
    } cases[] = {{docs_, true},
                 {docs_ / "sub", true},
                 {docs_ / "a.txt", false},
                 {docs_.parent_path(), false},
                 {docs_.root_path(), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item.string());
        click(*tab, item_at(*tab, c.item));
        EXPECT_EQ(tab->restore_folder_button()->isEnabled(), c.enabled);
    }

    QStringList offered;
    bool shown = false;
    dialogs_->answer_modal(QDialog::Rejected, [&](QDialog& dialog) {
        const QComboBox* sources = dynamic_cast<FolderRestoreDialog&>(dialog).source_box();
        shown = !sources->isHidden();
        for (int i = 0; i < sources->count(); ++i) {
            offered.append(sources->itemText(i));
        }
    });
    click(*tab, item_at(*tab, docs_ / "sub"));
    tab->restore_folder_button()->click();
    EXPECT_TRUE(shown);
    EXPECT_EQ(offered, QStringList({path_to_qstring(docs_ / "sub"), path_to_qstring(docs_)}));
    EXPECT_EQ(dialogs_->requests().size(), 1u) << "nothing after a cancelled dialog";
}

}  // namespace
}  // namespace kestrova
