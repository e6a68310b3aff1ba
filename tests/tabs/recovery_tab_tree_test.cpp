// The Recovery tab's layout, folder tree, filter, selection by path and
// refresh, on catalogues made by real backups.

#include <sqlite3.h>

#include <QFont>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>

#include "engine/catalogue/database.h"
#include "tests/support/eventually.h"
#include "tests/tabs/support/recovery_tab_fixture.h"

namespace kestrova {
namespace {

using test::kNotUtf8Name;
using test::RecoveryTabTest;
using test::write_file_at;

QStringList child_texts(const QTreeWidgetItem* item) {
    QStringList texts;
    for (int i = 0; i < item->childCount(); ++i) {
        texts.append(item->child(i)->text(0));
    }
    return texts;
}

// The names of the items a user sees (not hidden, below no hidden folder),
// in pre-order; expansion does not matter: every folder gets its items.
QStringList visible_names(RecoveryTab& tab, QTreeWidgetItem* parent) {
    QStringList names;
    tab.fill_folder(parent);
    for (int i = 0; i < parent->childCount(); ++i) {
        QTreeWidgetItem* child = parent->child(i);
        if (!child->isHidden()) {
            names.append(item_name(child));
            names.append(visible_names(tab, child));
        }
    }
    return names;
}

// The folders of the scratch folder, as the tree shows them.
QStringList folder_names(const std::filesystem::path& folder) {
    QStringList names{"/"};
    for (const auto& part : folder.relative_path()) {
        names.append(path_to_qstring(part));
    }
    return names;
}

TEST_F(RecoveryTabTest, LaysOutTheTabWithItsTextsAndLooks) {
    test::configure_settings({}, {});
    const auto tab = make_tab();

    auto* layout = qobject_cast<QVBoxLayout*>(tab->layout());
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->contentsMargins(), QMargins(10, 10, 10, 10));
    EXPECT_EQ(layout->spacing(), 5);
    EXPECT_EQ(tab->refresh_button()->text(), "🔄 Refresh");
    EXPECT_EQ(tab->refresh_button()->toolTip(), "Reload file list from latest backup");
    EXPECT_EQ(tab->search_input()->placeholderText(), "Type to search files...");
    EXPECT_EQ(tab->file_tree()->columnCount(), 1);
    EXPECT_EQ(tab->file_tree()->headerItem()->text(0), "File Structure");

    QStringList groups;
    for (const QGroupBox* group : tab->findChildren<QGroupBox*>()) {
        groups.append(group->title());
    }
    groups.sort();
    EXPECT_EQ(groups, QStringList({"Files", "Version History"}));
    const auto* splitter = tab->findChild<QSplitter*>();
    ASSERT_NE(splitter, nullptr);
    EXPECT_EQ(splitter->orientation(), Qt::Horizontal);

    EXPECT_EQ(tab->selected_file_label()->text(), "Select a file to view versions");
    EXPECT_EQ(tab->selected_file_label()->styleSheet(),
              "QLabel { color: #7f8c8d; font-style: italic; }");

    QTableWidget* table = tab->versions_table();
    QStringList headers;
    for (int column = 0; column < table->columnCount(); ++column) {
        headers.append(table->horizontalHeaderItem(column)->text());
    }
    EXPECT_EQ(headers, QStringList({"Date Modified", "Backup Date", "Size", "Status"}));
    // The columns share the width, each at least as wide as its contents
    // (tests/tabs/column_fit_test.cpp); the user does not resize them.
    for (int column = 0; column < 4; ++column) {
        EXPECT_EQ(table->horizontalHeader()->sectionResizeMode(column), QHeaderView::Fixed);
    }
    EXPECT_EQ(table->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(table->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_TRUE(table->alternatingRowColors());

    EXPECT_EQ(tab->restore_original_button()->text(), "Restore to Original Location");
    EXPECT_EQ(tab->restore_custom_button()->text(), "Restore to Custom Location...");
    EXPECT_EQ(tab->compare_button()->text(), "Compare with Current 🔍");
    EXPECT_TRUE(tab->restore_custom_button()->styleSheet().isEmpty());
    for (const QPushButton* button :
         {tab->restore_original_button(), tab->restore_custom_button(), tab->compare_button()}) {
        EXPECT_FALSE(button->isEnabled()) << button->text().toStdString();
    }
    EXPECT_TRUE(dialogs_->requests().empty());
}

TEST_F(RecoveryTabTest, ShowsEveryFileUnderItsFullPathInCodePointOrder) {
    make_catalogue();
    configure();
    const auto tab = make_tab();
    QTreeWidget* tree = tab->file_tree();

    // One anchor, expanded, and the way down to each backed-up folder open
    // with the folder itself; nothing below them is expanded yet.
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* anchor = tree->topLevelItem(0);
    EXPECT_EQ(anchor->text(0), "📁 /");
    EXPECT_TRUE(anchor->isExpanded());
    for (const std::filesystem::path& source : {docs_, data_}) {
        for (QTreeWidgetItem* item = item_at(*tab, source); item != nullptr;
             item = item->parent()) {
            EXPECT_TRUE(item->isExpanded()) << item->text(0).toStdString();
        }
    }
    EXPECT_FALSE(item_at(*tab, docs_ / "Sub")->isExpanded());
    EXPECT_FALSE(item_at(*tab, data_ / "Other")->isExpanded());

    // Folders and files mixed by name, upper case first; the name that is
    // not UTF-8 shows with a replacement character.
    QTreeWidgetItem* docs = item_at(*tab, docs_);
    ASSERT_NE(docs, nullptr);
    EXPECT_EQ(
        child_texts(docs),
        QStringList({"📁 A", "📁 Sub", "  📄 a", "  📄 a<b>&c.txt", "  📄 b.txt", "  📄 caf\uFFFD.txt",
                     "  📄 gone.txt [DELETED]", "  📄 report.docx", "  📄 shared.txt"}));
    EXPECT_EQ(child_texts(item_at(*tab, data_)),
              QStringList({"📁 Other", "  📄 axb.txt", "  📄 shared.txt"}));

    const QTreeWidgetItem* folder = docs->child(0);
    EXPECT_EQ(folder->foreground(0).color(), QColor(Qt::darkBlue));
    EXPECT_TRUE(folder->font(0).bold());
    EXPECT_FALSE(folder->data(0, Qt::UserRole).isValid());
    const QTreeWidgetItem* present = docs->child(7);
    EXPECT_EQ(present->foreground(0).style(), Qt::NoBrush);
    EXPECT_FALSE(present->font(0).bold());
    const QTreeWidgetItem* deleted = docs->child(6);
    EXPECT_EQ(deleted->foreground(0).color(), QColor(Qt::red));
    for (const QTreeWidgetItem* item : {folder, present, deleted}) {
        EXPECT_TRUE(item->icon(0).isNull());
    }

    // A file item carries its node; a file backed up from two folders shows
    // under both, with the same id.
    const auto node = present->data(0, Qt::UserRole).value<FileNode>();
    EXPECT_EQ(node.relative_path, "report.docx");
    EXPECT_EQ(node.source_directory, docs_.string());
    EXPECT_FALSE(node.is_deleted);
    EXPECT_TRUE(file_node_of(deleted)->is_deleted);
    const FileNode* shared_in_docs = file_node_of(item_at(*tab, docs_ / "shared.txt"));
    const FileNode* shared_in_data = file_node_of(item_at(*tab, data_ / "shared.txt"));
    ASSERT_NE(shared_in_docs, nullptr);
    ASSERT_NE(shared_in_data, nullptr);
    EXPECT_EQ(shared_in_docs->id, shared_in_data->id);
    EXPECT_EQ(shared_in_data->source_directory, data_.string());
    EXPECT_EQ(file_node_of(item_at(*tab, docs_ / kNotUtf8Name))->relative_path, kNotUtf8Name);

    const std::string db_path = world_.catalogue().string();
    EXPECT_TRUE(logged("info|Loading file tree from " + db_path));
    EXPECT_TRUE(logged("info|Retrieved directory tree with 1 root items"));
    EXPECT_TRUE(logged("info|File tree built with 1 top-level items"));
    EXPECT_TRUE(dialogs_->requests().empty());
}

TEST_F(RecoveryTabTest, ATreeNarrowerThanItsNamesScrollsSidewaysRatherThanCuttingThem) {
    make_catalogue();
    configure();
    const auto tab = make_tab();
    tab->resize(300, 400);
    tab->show();
    QTreeWidget* tree = tab->file_tree();
    tree->expandAll();
    QCoreApplication::processEvents();
    // The width the widest name needs, with its indentation.
    const int needed = static_cast<const QAbstractItemView*>(tree)->sizeHintForColumn(0);
    ASSERT_LT(tree->viewport()->width(), needed);
    EXPECT_GE(tree->columnWidth(0), needed);
}

TEST_F(RecoveryTabTest, ALoadThatCannotReachTheCatalogueLeavesTheTreeAsItWas) {
    make_catalogue();
    configure();
    const auto tab = make_tab();
    ASSERT_TRUE(tab->has_catalogue());
    const QTreeWidgetItem* anchor = tab->file_tree()->topLevelItem(0);
    const std::filesystem::path empty_folder = world_.folder("empty");
    const std::filesystem::path missing_folder = world_.root / "unmounted";

    struct Case {
        const char* name;
        QString backup_directory;
        std::string warning;
    };
    const Case cases[] = {
        {"no backup folder", {}, "warning|No backup directory configured"},
        {"no catalogue in it", path_to_qstring(empty_folder),
         "warning|Database not found at " + (empty_folder / "kestrova.db").string()},
        {"folder missing", path_to_qstring(missing_folder),
         "warning|Database not found at " + (missing_folder / "kestrova.db").string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::configure_settings(path_to_qstring(docs_), c.backup_directory);
        tab->load_file_tree();
        EXPECT_EQ(tab->file_tree()->topLevelItem(0), anchor) << "the same items, not rebuilt";
        EXPECT_TRUE(tab->has_catalogue()) << "the earlier connection stays";
        EXPECT_EQ(log_lines().back(), c.warning);
    }
    EXPECT_FALSE(std::filesystem::exists(empty_folder / "kestrova.db"));
    EXPECT_FALSE(std::filesystem::exists(missing_folder));
    EXPECT_TRUE(dialogs_->requests().empty());
}

TEST_F(RecoveryTabTest, ACatalogueThatCannotBeReadIsReportedAndLeavesNoConnection) {
    test::write_file(world_.catalogue(), std::string(4096, 'x'));
    configure();
    const auto tab = make_tab();

    ASSERT_EQ(messages().size(), 1u);
    const MessageRequest box = messages()[0];
    EXPECT_EQ(box.kind, MessageKind::critical);
    EXPECT_EQ(box.title, "Error");
    EXPECT_TRUE(box.text.startsWith("Failed to load file tree:\n")) << box.text.toStdString();
    EXPECT_GT(box.text.size(), QString("Failed to load file tree:\n").size());
    EXPECT_EQ(log_lines().back().rfind("error|Error loading file tree: ", 0), 0u);
    EXPECT_FALSE(tab->has_catalogue());
    EXPECT_EQ(tab->file_tree()->topLevelItemCount(), 0);
}

// Another process holding the catalogue in a write transaction: the tab
// gives up soon and says so above an empty tree, without a box, until a
// read gets through.
TEST_F(RecoveryTabTest, ABusyCatalogueIsSaidToBeBusyRatherThanShownEmpty) {
    make_catalogue();
    configure();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(world_.catalogue().c_str(), &other), SQLITE_OK);
    const auto hold = [&] {
        ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    };
    const auto release = [&] {
        ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    };
    const QString busy =
        "⚠️ The backup catalogue is busy: another program is writing to it, so what it holds "
        "could not be read. Refresh to try again.";
    RecoveryTabServices short_wait = services();
    short_wait.catalogue_busy_timeout = std::chrono::milliseconds(50);

    hold();
    const auto started = std::chrono::steady_clock::now();
    RecoveryTab tab(nullptr, short_wait);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5))
        << "not the catalogue's own ten seconds";
    EXPECT_EQ(tab.file_tree()->topLevelItemCount(), 0);
    EXPECT_FALSE(tab.catalogue_notice_label()->isHidden());
    EXPECT_EQ(tab.catalogue_notice_label()->text(), busy);
    EXPECT_FALSE(tab.has_catalogue());
    EXPECT_EQ(log_lines().back().rfind("warning|Error loading file tree: ", 0), 0u);
    EXPECT_TRUE(messages().empty()) << "said above the tree, not in a box";

    // A file manager's request meanwhile is told why nothing is shown.
    tab.open_file_from_context_menu(docs_ / "b.txt");
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].kind, MessageKind::warning);
    EXPECT_EQ(messages()[0].title, "Catalogue Busy");
    EXPECT_EQ(messages()[0].text, busy);

    // The end of a backup reads it again, once it is free.
    const int calls = tab.load_file_tree_calls();
    release();
    tab.reload_if_unread();
    EXPECT_EQ(tab.load_file_tree_calls(), calls + 1);
    EXPECT_TRUE(tab.catalogue_notice_label()->isHidden());
    EXPECT_EQ(tab.file_tree()->topLevelItemCount(), 1);
    tab.reload_if_unread();
    EXPECT_EQ(tab.load_file_tree_calls(), calls + 1) << "nothing to read again";

    // The versions of a file, read while it is held again.
    hold();
    click(tab, item_at(tab, docs_ / "report.docx"));
    EXPECT_FALSE(tab.catalogue_notice_label()->isHidden());
    EXPECT_EQ(tab.catalogue_notice_label()->text(), busy);
    EXPECT_EQ(tab.versions_table()->rowCount(), 0);
    EXPECT_EQ(tab.file_tree()->topLevelItemCount(), 0);
    EXPECT_EQ(messages().size(), 1u);

    release();
    tab.refresh_button()->click();
    EXPECT_TRUE(tab.catalogue_notice_label()->isHidden());
    click(tab, item_at(tab, docs_ / "report.docx"));
    EXPECT_EQ(tab.versions_table()->rowCount(), 3);
    sqlite3_close(other);
}

TEST_F(RecoveryTabTest, FilterShowsMatchesWithTheirFoldersAndClearingShowsAll) {
    make_catalogue();
    configure();
    const auto tab = make_tab();
    QTreeWidgetItem* root = tab->file_tree()->invisibleRootItem();
    const QStringList to_docs = folder_names(docs_);
    const QStringList to_world = folder_names(world_.root);
    // Every folder and file: data's 5 and docs' 13 below the world's folders.
    const qsizetype all_items = to_world.size() + 18;

    struct Case {
        const char* text;
        QStringList visible;
    };
    const Case cases[] = {
        // Case-insensitive; the folders on the way stay visible.
        {"DOC", to_docs + QStringList{"report.docx"}},
        // The whole text counts, " [DELETED]" included.
        {"deleted", to_docs + QStringList{"gone.txt [DELETED]"}},
        // A folder matching by its own name stays, without its children.
        {"sub", to_docs + QStringList{"Sub"}},
        {"file.txt",
         to_world + QStringList{"data", "Other", "file.txt", "docs", "Sub", "file.txt"}},
        {"no such name", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        tab->search_input()->setText(c.text);
        EXPECT_EQ(visible_names(*tab, root), c.visible);
    }

    // Every folder with a visible child was expanded; a folder matching by
    // its own name was not.
    tab->search_input()->setText("DOC");
    const QTreeWidgetItem* docs = item_at(*tab, docs_);
    EXPECT_TRUE(docs->isExpanded());
    EXPECT_TRUE(docs->parent()->isExpanded());
    EXPECT_EQ(item_at(*tab, docs_ / "A"), nullptr) << "no item for what the search hides";
    tab->search_input()->setText("sub");
    EXPECT_FALSE(item_at(*tab, docs_ / "Sub")->isExpanded());

    tab->search_input()->clear();
    EXPECT_EQ(visible_names(*tab, root).size(), all_items)
        << visible_names(*tab, root).join(",").toStdString();
    EXPECT_TRUE(item_at(*tab, docs_)->isExpanded()) << "open before the search";
    EXPECT_FALSE(item_at(*tab, docs_ / "Sub")->isExpanded()) << "opened by the search only";

    // A reload (another tab was current in between) shows the whole tree
    // again even though the search box still holds text.
    tab->search_input()->setText("DOC");
    tab->load_file_tree();
    EXPECT_EQ(tab->search_input()->text(), "DOC");
    EXPECT_EQ(visible_names(*tab, root).size(), all_items);
}

TEST_F(RecoveryTabTest, AFolderGetsItsItemsWhenItFirstOpens) {
    make_catalogue();
    configure();
    const auto tab = make_tab();
    QTreeWidgetItem* sub = item_at(*tab, docs_ / "Sub");
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->childCount(), 0);
    EXPECT_EQ(sub->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator)
        << "a closed folder shows that it holds something";

    sub->setExpanded(true);
    EXPECT_EQ(child_texts(sub), QStringList({"  📄 Copy (2).txt", "  📄 file.txt"}));
    sub->setExpanded(false);
    sub->setExpanded(true);
    EXPECT_EQ(sub->childCount(), 2) << "made once";
    click(*tab, sub->child(1));
    EXPECT_EQ(tab->versions_table()->rowCount(), 1);
}

TEST_F(RecoveryTabTest, ASearchShowsDeepMatchesWithEveryFolderOnTheirWayOpen) {
    write_file_at(docs_ / "one" / "two" / "three" / "four" / "needle.txt", "n", test::kJanuary);
    write_file_at(docs_ / "one" / "two" / "hay.txt", "h", test::kJanuary);
    ASSERT_TRUE(world_.back_up(docs_, "2025-01-01"));
    configure();
    const auto tab = make_tab();

    tab->search_input()->setText("NEEDLE");
    const QStringList expected =
        folder_names(docs_) + QStringList{"one", "two", "three", "four", "needle.txt"};
    EXPECT_EQ(visible_names(*tab, tab->file_tree()->invisibleRootItem()), expected);
    const QTreeWidgetItem* needle = item_at(*tab, docs_ / "one/two/three/four/needle.txt");
    ASSERT_NE(needle, nullptr);
    for (const QTreeWidgetItem* folder = needle->parent(); folder != nullptr;
         folder = folder->parent()) {
        EXPECT_TRUE(folder->isExpanded()) << folder->text(0).toStdString();
    }
}

// A search that matches more than a screenful many times over opens the
// folders whose matches fit and leaves the others closed until clicked.
TEST_F(RecoveryTabTest, ASearchOpensFoldersOnlyWhileTheRowsItShowsStayFew) {
    {
        BackupDatabase db(world_.catalogue());
        const std::int64_t session =
            db.create_backup_session("2025-01-01", "/backup/2025-01-01", "/data");
        std::vector<FileEntry> entries;
        const auto add = [&entries](const std::string& path) {
            entries.push_back({path, "/backup/2025-01-01/data", 1, "2025-01-01T12:00:00", {}});
        };
        add("a-few/match-1.txt");
        add("a-few/other.txt");
        for (std::size_t i = 0; i <= kOpenRowsLimit; ++i) {
            add("many/match-" + std::to_string(i) + ".txt");
        }
        db.batch_add_files(entries, session);
        db.complete_backup_session(session, {});
    }
    configure();
    const auto tab = make_tab();

    tab->search_input()->setText("match");
    QTreeWidgetItem* few = item_at(*tab, "/data/a-few");
    QTreeWidgetItem* many = item_at(*tab, "/data/many");
    ASSERT_NE(few, nullptr);
    ASSERT_NE(many, nullptr);
    EXPECT_TRUE(few->isExpanded());
    EXPECT_EQ(child_texts(few), QStringList{"  📄 match-1.txt"});
    EXPECT_FALSE(many->isExpanded());
    EXPECT_EQ(many->childCount(), 0);
    many->setExpanded(true);
    EXPECT_EQ(static_cast<std::size_t>(many->childCount()), kOpenRowsLimit + 1);
}

TEST_F(RecoveryTabTest, ClearingTheSearchGivesBackTheFoldersOpenBeforeIt) {
    make_catalogue();
    configure();
    const auto tab = make_tab();
    // The user opens Sub and closes data.
    item_at(*tab, docs_ / "Sub")->setExpanded(true);
    item_at(*tab, data_)->setExpanded(false);

    // Edits one after another: the tree before the first is what comes back.
    tab->search_input()->setText("f");
    tab->search_input()->setText("file.txt");
    EXPECT_TRUE(item_at(*tab, data_ / "Other")->isExpanded());
    tab->search_input()->clear();
    EXPECT_TRUE(item_at(*tab, docs_)->isExpanded());
    EXPECT_TRUE(item_at(*tab, docs_ / "Sub")->isExpanded());
    EXPECT_FALSE(item_at(*tab, docs_ / "A")->isExpanded());
    EXPECT_FALSE(item_at(*tab, data_)->isExpanded());
    EXPECT_FALSE(item_at(*tab, data_ / "Other")->isExpanded());

    tab->search_input()->setText("file.txt");
    click(*tab, item_at(*tab, docs_ / "Sub" / "file.txt"));
    tab->search_input()->clear();
    EXPECT_EQ(tab->file_tree()->currentItem(), item_at(*tab, docs_ / "Sub" / "file.txt"))
        << "the file chosen while searching stays chosen where it shows";
    EXPECT_EQ(tab->versions_table()->rowCount(), 1);

    // A file chosen in a folder that was closed before the search is not
    // opened for.
    tab->search_input()->setText("file.txt");
    click(*tab, item_at(*tab, data_ / "Other" / "file.txt"));
    tab->search_input()->clear();
    EXPECT_FALSE(item_at(*tab, data_)->isExpanded());
    EXPECT_EQ(tab->file_tree()->currentItem(), nullptr);
}

TEST_F(RecoveryTabTest, SelectsAFileByItsRelativePathWithoutLoadingVersions) {
    make_catalogue();
    configure();
    const auto tab = make_tab();
    QTreeWidget* tree = tab->file_tree();

    struct Case {
        std::string relative_path;
        QTreeWidgetItem* selected;
    };
    const Case cases[] = {
        {"Sub/file.txt", item_at(*tab, docs_ / "Sub" / "file.txt")},
        {"Other/file.txt", item_at(*tab, data_ / "Other" / "file.txt")},
        // The first in pre-order: data sorts before docs.
        {"shared.txt", item_at(*tab, data_ / "shared.txt")},
        {kNotUtf8Name, item_at(*tab, docs_ / kNotUtf8Name)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.relative_path);
        ASSERT_NE(c.selected, nullptr);
        tree->setCurrentItem(nullptr);
        tab->select_file_in_tree(c.relative_path);
        EXPECT_EQ(tree->currentItem(), c.selected);
        EXPECT_TRUE(c.selected->parent()->isExpanded());
    }
    EXPECT_EQ(tab->versions_table()->rowCount(), 0) << "selecting is not a click";
    EXPECT_FALSE(tab->current_file_id());

    // A deleted file's text is not its name; a path not in the tree selects
    // nothing. Both leave the current item alone.
    for (const std::string path : {"gone.txt", "Sub/none.txt"}) {
        tab->select_file_in_tree(path);
        EXPECT_EQ(tree->currentItem(), cases[3].selected);
        EXPECT_EQ(log_lines().back(), "warning|Failed to find and select file in tree: " + path);
    }
}

TEST_F(RecoveryTabTest, RefreshReselectsTheSameFileNodeAndShowsThatItRefreshed) {
    make_catalogue();
    configure();
    const auto tab = make_tab();

    // docs' shared.txt has the same id as data's, which comes first in the
    // tree; the deleted file's text differs from its name. Both come back.
    for (const std::filesystem::path& file : {docs_ / "shared.txt", docs_ / "gone.txt"}) {
        SCOPED_TRACE(file.string());
        click(*tab, item_at(*tab, file));
        tab->search_input()->setText("report");
        tab->refresh_file_list();

        EXPECT_TRUE(tab->search_input()->text().isEmpty());
        QTreeWidgetItem* current = tab->file_tree()->currentItem();
        EXPECT_EQ(current, item_at(*tab, file));
        ASSERT_NE(file_node_of(current), nullptr);
        EXPECT_EQ(file_node_of(current)->source_directory, file.parent_path().string());
        EXPECT_TRUE(current->parent()->isExpanded());
    }
    EXPECT_EQ(tab->refresh_button()->text(), "✓ Refreshed");
    EXPECT_EQ(tab->refresh_button()->styleSheet(),
              "QPushButton { background-color: #27ae60; color: white; font-weight: bold;"
              " padding: 6px 12px; border-radius: 4px; }");
    EXPECT_TRUE(test::process_events_until(
        [&] { return tab->refresh_button()->text() == "🔄 Refresh"; }, 5000));
    EXPECT_EQ(tab->refresh_button()->styleSheet(),
              "QPushButton { background-color: #95a5a6; color: white; font-weight: bold;"
              " padding: 6px 12px; border-radius: 4px; }"
              "QPushButton:hover { background-color: #7f8c8d; }");

    // A refresh shows what later backups added.
    write_file_at(docs_ / "new.txt", "new", test::kMarch);
    ASSERT_TRUE(world_.back_up(docs_, "2025-03-02"));
    tab->refresh_button()->click();
    EXPECT_NE(item_at(*tab, docs_ / "new.txt"), nullptr);
}

// The window's own way: the tree is read on a thread of its own, and what
// waits for it (a refresh's or a file manager's selection) follows it.
TEST_F(RecoveryTabTest, ReadsTheTreeOnAThreadOfItsOwnAndSelectsOnceItIsBack) {
    make_catalogue();
    configure();
    RecoveryTabServices background = services();
    background.read_tree_in_background = true;
    RecoveryTab tab(nullptr, background);
    const auto read_back = [&tab] {
        return test::process_events_until([&tab] { return !tab.is_reading_tree(); });
    };
    EXPECT_TRUE(tab.is_reading_tree());
    EXPECT_EQ(tab.file_tree()->topLevelItemCount(), 0);
    ASSERT_TRUE(read_back());
    ASSERT_NE(item_at(tab, docs_), nullptr);
    EXPECT_TRUE(item_at(tab, docs_)->isExpanded());

    click(tab, item_at(tab, docs_ / "shared.txt"));
    tab.refresh_file_list();
    EXPECT_TRUE(tab.is_reading_tree());
    ASSERT_TRUE(read_back());
    EXPECT_EQ(tab.file_tree()->currentItem(), item_at(tab, docs_ / "shared.txt"));

    // A second load replaces the read under way; the request's file is
    // selected after the later one.
    tab.load_file_tree();
    tab.load_file_tree();
    tab.open_file_from_context_menu(docs_ / "Sub" / "file.txt");
    EXPECT_EQ(tab.versions_table()->rowCount(), 1) << "the versions need no tree";
    ASSERT_TRUE(read_back());
    EXPECT_EQ(tab.file_tree()->currentItem(), item_at(tab, docs_ / "Sub" / "file.txt"));
    EXPECT_TRUE(dialogs_->requests().empty());

    // What is typed while the tree is read filters it once it is back.
    tab.load_file_tree();
    tab.search_input()->setText("repo");
    tab.search_input()->setText("report");
    ASSERT_TRUE(read_back());
    EXPECT_EQ(visible_names(tab, tab.file_tree()->invisibleRootItem()),
              folder_names(docs_) + QStringList{"report.docx"});
}

TEST_F(RecoveryTabTest, ClosingTheTabClosesItsCatalogueConnection) {
    make_catalogue();
    configure();
    const auto tab = make_tab();
    ASSERT_TRUE(tab->has_catalogue());
    EXPECT_TRUE(tab->close());
    EXPECT_FALSE(tab->has_catalogue());
}

}  // namespace
}  // namespace kestrova
