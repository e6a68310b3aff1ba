// The folder page's tree on folders of the test's own: what is listed and
// when, the tri-state marks, and the selection it yields.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <filesystem>

#include "tests/wizard/support/wizard_fixture.h"
#include "wizard/exclusions_page.h"

namespace kestrova {
namespace {

using test::child_named;
using test::child_names;
using test::make_folders;
using test::text_of;

constexpr int kName = ExclusionsPage::kNameColumn;

class ExclusionsTreeTest : public test::WizardTest {
protected:
    std::unique_ptr<ExclusionsPage> make_page() {
        auto page = std::make_unique<ExclusionsPage>(folder_services());
        page->initializePage();
        return page;
    }

    // Expands as a user's click does, with the tree's notification.
    static void expand(QTreeWidgetItem* item) { item->setExpanded(true); }

    // Clicks an item's check box: Qt turns a partially checked item checked
    // and toggles the others.
    static void click_check(QTreeWidgetItem* item) {
        item->setCheckState(kName,
                            item->checkState(kName) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }
};

TEST_F(ExclusionsTreeTest, BuildListsTwoLevelsSortedAndProbesTheThird) {
    make_folders(root_, {"Users/alice/Documents/deep", "Users/Bob", "users2/empty", "apps/x/y",
                         ".hidden/a", "$Recycle.Bin/b", "Zeta"});
    test::write_file(root_ / "file-at-root.txt", "x");
    test::write_file(root_ / "Users/alice/notes.txt", "x");
    // A link to a folder is a folder; a dangling link is not.
    std::filesystem::create_directory_symlink(root_ / "apps", root_ / "link-to-apps");
    std::filesystem::create_directory_symlink(root_ / "gone", root_ / "dangling");

    const auto page = make_page();
    QTreeWidgetItem* root = page->root_item();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->text(kName), text_of(root_) + " (File System)");
    EXPECT_EQ(root->data(kName, ExclusionsPage::kPathRole).toString(), text_of(root_));
    EXPECT_EQ(root->checkState(kName), Qt::Unchecked);
    EXPECT_TRUE(root->isExpanded());
    EXPECT_FALSE(root->data(kName, ExclusionsPage::kListedRole).toBool());
    EXPECT_TRUE(page->folder_tree()->isEnabled());
    EXPECT_EQ(page->size_label()->text(), "Total backup size: Select folders to calculate size");

    // Case-insensitive order; hidden names, files and the dangling link left out.
    EXPECT_EQ(child_names(root), QStringList({"apps", "link-to-apps", "Users", "users2", "Zeta"}));
    QTreeWidgetItem* users = child_named(root, "Users");
    EXPECT_EQ(child_names(users), QStringList({"alice", "Bob"}));
    EXPECT_EQ(users->data(kName, ExclusionsPage::kPathRole).toString(), text_of(root_ / "Users"));
    // Second level: a placeholder where a visible subfolder exists, nothing else.
    EXPECT_EQ(child_names(child_named(users, "alice")), QStringList({"Loading..."}));
    EXPECT_EQ(child_named(users, "Bob")->childCount(), 0);
    EXPECT_EQ(child_names(child_named(root, "users2")), QStringList({"empty"}));
    EXPECT_EQ(child_named(child_named(root, "users2"), "empty")->childCount(), 0);
    const QTreeWidgetItem* placeholder = child_named(users, "alice")->child(0);
    EXPECT_FALSE(placeholder->data(kName, ExclusionsPage::kPathRole).isValid());
    EXPECT_FALSE(placeholder->data(kName, Qt::CheckStateRole).isValid());
}

TEST_F(ExclusionsTreeTest, ExpandingListsOnceAndAddsOnlyNewNames) {
    make_folders(root_, {"a/b/c1", "a/b/c2/d"});
    const auto page = make_page();
    QTreeWidgetItem* b = child_named(child_named(page->root_item(), "a"), "b");
    expand(b);
    EXPECT_EQ(child_names(b), QStringList({"c1", "c2"}));
    EXPECT_TRUE(b->data(kName, ExclusionsPage::kListedRole).toBool());
    EXPECT_EQ(child_names(child_named(b, "c2")), QStringList({"Loading..."}));

    // Listed once: a folder made afterwards appears only after a refresh.
    make_folders(root_, {"a/b/c0"});
    b->setExpanded(false);
    expand(b);
    EXPECT_EQ(child_names(b), QStringList({"c1", "c2"}));

    // A first-level item, listed at the build, is listed again on its first
    // expansion and gains only what is new.
    make_folders(root_, {"a/new"});
    QTreeWidgetItem* a = child_named(page->root_item(), "a");
    expand(a);
    EXPECT_EQ(child_names(a), QStringList({"b", "new"}));

    // So is the root, once it is opened again.
    make_folders(root_, {"late"});
    page->root_item()->setExpanded(false);
    expand(page->root_item());
    EXPECT_EQ(child_names(page->root_item()), QStringList({"a", "late"}));

    page->build_folder_tree();
    QTreeWidgetItem* rebuilt = child_named(child_named(page->root_item(), "a"), "b");
    EXPECT_EQ(child_names(rebuilt), QStringList({"Loading..."}));
    expand(rebuilt);
    EXPECT_EQ(child_names(rebuilt), QStringList({"c0", "c1", "c2"}));
}

TEST_F(ExclusionsTreeTest, AFolderGoneOrUnreadableHasNoChildrenAndNoMessage) {
    make_folders(root_, {"a/b/c", "a/f/g"});
    const auto page = make_page();
    QTreeWidgetItem* b = child_named(child_named(page->root_item(), "a"), "b");
    std::filesystem::remove_all(root_ / "a" / "b");
    expand(b);
    EXPECT_EQ(b->childCount(), 0);
    // A file where the folder was (ENOTDIR below it).
    QTreeWidgetItem* f = child_named(child_named(page->root_item(), "a"), "f");
    std::filesystem::remove_all(root_ / "a" / "f");
    test::write_file(root_ / "a" / "f", "now a file");
    expand(f);
    EXPECT_EQ(f->childCount(), 0);
    EXPECT_TRUE(dialogs_->requests().empty());
}

TEST_F(ExclusionsTreeTest, NamesThatAreNotUtf8AreListedAndExpandedByTheirBytes) {
    const std::string odd = "caf\xe9";
    std::filesystem::create_directories(root_ / "top" / odd / "inner" / "deeper");
    const auto page = make_page();
    QTreeWidgetItem* item = child_named(page->root_item(), "top")->child(0);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(ExclusionsPage::native_path_of(item), root_ / "top" / odd);
    EXPECT_TRUE(item->text(kName).startsWith("caf"));
    expand(item);
    EXPECT_EQ(child_names(item), QStringList({"inner"}));
    QTreeWidgetItem* inner = child_named(item, "inner");
    expand(inner);
    EXPECT_EQ(child_names(inner), QStringList({"deeper"}));
    EXPECT_EQ(ExclusionsPage::native_path_of(child_named(inner, "deeper")),
              root_ / "top" / odd / "inner" / "deeper");

    // Two such names may show the same text; a folder made later is still
    // told apart from the one listed before when its parent is opened.
    std::filesystem::create_directories(root_ / "pair" / "x\xfe");
    page->build_folder_tree();
    std::filesystem::create_directories(root_ / "pair" / "x\xfd");
    QTreeWidgetItem* pair = child_named(page->root_item(), "pair");
    expand(pair);
    ASSERT_EQ(pair->childCount(), 2);
    EXPECT_EQ(pair->child(0)->text(kName), pair->child(1)->text(kName));
    // The new one is appended after those listed before.
    EXPECT_EQ(ExclusionsPage::native_path_of(pair->child(0)), root_ / "pair" / "x\xfe");
    EXPECT_EQ(ExclusionsPage::native_path_of(pair->child(1)), root_ / "pair" / "x\xfd");
}

TEST_F(ExclusionsTreeTest, CheckedFolderPassesItsStateToChildrenListedLater) {
    make_folders(root_, {"docs/work/2024/q1", "docs/work/2024/q2", "docs/home", "other"});
    const auto page = make_page();
    QTreeWidgetItem* docs = child_named(page->root_item(), "docs");
    click_check(docs);
    QTreeWidgetItem* work = child_named(docs, "work");
    ASSERT_EQ(work->checkState(kName), Qt::Checked);
    // The placeholder took the state too.
    EXPECT_EQ(work->child(0)->checkState(kName), Qt::Checked);
    EXPECT_EQ(page->root_item()->checkState(kName), Qt::PartiallyChecked);

    expand(work);
    QTreeWidgetItem* year = child_named(work, "2024");
    ASSERT_NE(year, nullptr);
    EXPECT_EQ(year->checkState(kName), Qt::Checked);
    expand(year);
    EXPECT_EQ(child_names(year), QStringList({"q1", "q2"}));
    EXPECT_EQ(child_named(year, "q1")->checkState(kName), Qt::Checked);
    EXPECT_EQ(child_named(year, "q2")->checkState(kName), Qt::Checked);
    // Listing changed no other state.
    EXPECT_EQ(docs->checkState(kName), Qt::Checked);
    EXPECT_EQ(page->root_item()->checkState(kName), Qt::PartiallyChecked);
    EXPECT_EQ(page->get_checked_folders(), QStringList({text_of(root_ / "docs")}));
}

// Unticking a subfolder used to store its ticked siblings in place of the
// parent, so the parent's own files were never backed up.
TEST_F(ExclusionsTreeTest, UncheckingOneChildLeavesTheParentPartialAndTheOthersIncluded) {
    make_folders(root_, {"docs/a/x", "docs/b", "docs/c", "other"});
    const auto page = make_page();
    QTreeWidgetItem* docs = child_named(page->root_item(), "docs");
    click_check(docs);
    click_check(child_named(docs, "b"));
    EXPECT_EQ(docs->checkState(kName), Qt::PartiallyChecked);
    EXPECT_EQ(child_named(docs, "a")->checkState(kName), Qt::Checked);
    EXPECT_EQ(child_named(docs, "c")->checkState(kName), Qt::Checked);
    EXPECT_EQ(page->root_item()->checkState(kName), Qt::PartiallyChecked);
    EXPECT_EQ(page->get_checked_folders(), QStringList({text_of(root_ / "docs")}));
    EXPECT_EQ(page->get_excluded_folders(), QStringList({text_of(root_ / "docs" / "b")}));

    // A click on the partially checked folder checks it and all below.
    click_check(docs);
    EXPECT_EQ(docs->checkState(kName), Qt::Checked);
    EXPECT_EQ(child_named(docs, "b")->checkState(kName), Qt::Checked);
    // The placeholder below "a" (which stands for "x") too.
    EXPECT_EQ(child_named(docs, "a")->child(0)->checkState(kName), Qt::Checked);
    EXPECT_EQ(page->get_checked_folders(), QStringList({text_of(root_ / "docs")}));
    EXPECT_TRUE(page->get_excluded_folders().isEmpty());

    // Ticking the remaining sibling ticks it alone: the root's own files
    // are not chosen, and the root shows it.
    click_check(child_named(page->root_item(), "other"));
    EXPECT_EQ(page->root_item()->checkState(kName), Qt::PartiallyChecked);
    EXPECT_EQ(page->get_checked_folders(),
              QStringList({text_of(root_ / "docs"), text_of(root_ / "other")}));
}

TEST_F(ExclusionsTreeTest, ChildrenTickedOneByOneAreTheSourceFoldersAndNotTheirParent) {
    make_folders(root_, {"docs/a", "docs/b"});
    const auto page = make_page();
    QTreeWidgetItem* docs = child_named(page->root_item(), "docs");
    click_check(child_named(docs, "a"));
    click_check(child_named(docs, "b"));
    EXPECT_EQ(docs->checkState(kName), Qt::PartiallyChecked);
    EXPECT_EQ(page->get_checked_folders(),
              QStringList({text_of(root_ / "docs" / "a"), text_of(root_ / "docs" / "b")}));

    // Unticking one of them again leaves the other alone.
    click_check(child_named(docs, "a"));
    EXPECT_EQ(child_named(docs, "a")->checkState(kName), Qt::Unchecked);
    EXPECT_EQ(page->get_checked_folders(), QStringList({text_of(root_ / "docs" / "b")}));
    EXPECT_TRUE(page->get_excluded_folders().isEmpty());

    // Below an excluded folder a folder can be ticked again.
    click_check(docs);
    click_check(child_named(docs, "a"));
    expand(child_named(docs, "a"));
    EXPECT_EQ(page->get_excluded_folders(), QStringList({text_of(root_ / "docs" / "a")}));
    EXPECT_EQ(page->get_checked_folders(), QStringList({text_of(root_ / "docs")}));
}

// "Change Folders..." opened with nothing ticked, so OK after changing the
// size limit alone wiped the folder list.
TEST_F(ExclusionsTreeTest, AStoredSelectionShowsTickedWhereverItsFoldersAre) {
    make_folders(root_, {"home/u/docs/old", "home/u/music", "home/u/.hidden", "other"});
    const auto page = make_page();
    const QString outside = text_of(test::make_scratch_dir("other-drive"));
    page->set_selection({text_of(root_ / "home" / "u" / "docs") + "/", text_of(root_ / "gone"),
                         text_of(root_ / "home" / "u" / ".hidden"), outside, "relative"},
                        {text_of(root_ / "home" / "u" / "docs" / "old"), "rel/x"});

    QTreeWidgetItem* home = child_named(page->root_item(), "home");
    QTreeWidgetItem* user = child_named(home, "u");
    ASSERT_NE(user, nullptr);
    QTreeWidgetItem* docs = child_named(user, "docs");
    ASSERT_NE(docs, nullptr);
    // The folders above a ticked one are opened, so the tick shows.
    EXPECT_TRUE(home->isExpanded());
    EXPECT_TRUE(user->isExpanded());
    EXPECT_EQ(docs->checkState(kName), Qt::PartiallyChecked);
    EXPECT_EQ(child_named(docs, "old")->checkState(kName), Qt::Unchecked);
    EXPECT_EQ(child_named(user, "music")->checkState(kName), Qt::Unchecked);
    EXPECT_EQ(child_named(user, ".hidden")->checkState(kName), Qt::Checked);
    EXPECT_EQ(child_named(page->root_item(), "gone")->checkState(kName), Qt::Checked);
    EXPECT_EQ(child_named(page->root_item(), "other")->checkState(kName), Qt::Unchecked);
    ASSERT_EQ(page->folder_tree()->topLevelItemCount(), 2);
    EXPECT_EQ(page->folder_tree()->topLevelItem(1)->text(kName), outside);
    EXPECT_EQ(page->folder_tree()->topLevelItem(1)->checkState(kName), Qt::Checked);

    // Unchanged, they come back as they were stored, in tree order (an
    // item made for a folder the listing did not show comes after those
    // listed), without the entries that name no folder.
    const QStringList included = {text_of(root_ / "home" / "u" / "docs"),
                                  text_of(root_ / "home" / "u" / ".hidden"),
                                  text_of(root_ / "gone"), outside};
    EXPECT_EQ(page->get_checked_folders(), included);
    EXPECT_EQ(page->get_excluded_folders(),
              QStringList({text_of(root_ / "home" / "u" / "docs" / "old")}));

    // Refresh lists the tree anew and keeps the selection; a new entry of
    // the wizard's page clears it.
    page->refresh_button()->click();
    EXPECT_EQ(page->get_checked_folders(), included);
    EXPECT_EQ(child_named(child_named(child_named(page->root_item(), "home"), "u"), "docs")
                  ->checkState(kName),
              Qt::PartiallyChecked);
    page->initializePage();
    EXPECT_TRUE(page->get_checked_folders().isEmpty());
    EXPECT_EQ(page->folder_tree()->topLevelItemCount(), 1);
}

TEST_F(ExclusionsTreeTest, TheCheckedRootStandsForTheWholeDrive) {
    make_folders(root_, {"a/b", "c"});
    const auto page = make_page();
    click_check(page->root_item());
    EXPECT_EQ(page->get_checked_folders(), QStringList({text_of(root_)}));
    EXPECT_EQ(child_named(child_named(page->root_item(), "a"), "b")->checkState(kName),
              Qt::Checked);
}

TEST_F(ExclusionsTreeTest, SelectAllAndDeselectAllReachEveryItemAndStartACalculation) {
    make_folders(root_, {"a/b/c/d", "e"});
    const auto page = make_page();
    QSignalSpy finished(page.get(), &ExclusionsPage::size_calculation_finished);
    page->select_all();
    for (QTreeWidgetItemIterator it(page->folder_tree()); *it != nullptr; ++it) {
        EXPECT_EQ((*it)->checkState(kName), Qt::Checked) << (*it)->text(kName).toStdString();
    }
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(page->get_checked_folders(), QStringList({text_of(root_)}));

    page->deselect_all();
    for (QTreeWidgetItemIterator it(page->folder_tree()); *it != nullptr; ++it) {
        EXPECT_EQ((*it)->checkState(kName), Qt::Unchecked);
    }
    EXPECT_TRUE(page->get_checked_folders().isEmpty());
    EXPECT_EQ(page->size_label()->text(), "Total backup size: 0 B (no folders selected)");
    EXPECT_FALSE(page->is_size_calculation_running());
}

TEST_F(ExclusionsTreeTest, RebuildClearsEveryMarkOnANewEntryOnly) {
    make_folders(root_, {"a/b"});
    const auto page = make_page();
    click_check(child_named(page->root_item(), "a"));
    page->refresh_button()->click();
    EXPECT_EQ(page->get_checked_folders(), QStringList({text_of(root_ / "a")}));
    EXPECT_EQ(child_named(page->root_item(), "a")->checkState(kName), Qt::Checked);
    page->initializePage();
    EXPECT_TRUE(page->get_checked_folders().isEmpty());
    EXPECT_EQ(page->root_item()->checkState(kName), Qt::Unchecked);
}

TEST_F(ExclusionsTreeTest, TheTipsLinkOpensTheWebSitesTipsPage) {
    const auto page = make_page();
    const QString text = page->tips_link_label()->text();
    const qsizetype start = text.indexOf("href=\"") + 6;
    const QString address = text.mid(start, text.indexOf('"', start) - start);
    EXPECT_TRUE(address.endsWith("/main.html#tips")) << address.toStdString();
    emit page->tips_link_label()->linkActivated(address);
    EXPECT_EQ(opened_, QStringList({address}));
}

}  // namespace
}  // namespace kestrova
