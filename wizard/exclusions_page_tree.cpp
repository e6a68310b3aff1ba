// The folder tree: building it, listing a folder when it is opened, keeping
// the check marks consistent, and reading the selection.

#include <QLabel>
#include <QSet>
#include <QSignalBlocker>
#include <QTreeWidget>

#include "platform/system_drive.h"
#include "wizard/exclusions_page.h"

namespace kestrova {
namespace {

// The build lists the root and its children and only probes the level
// below (depths 0 and 1, probe at 1).
constexpr int kInitialMaxDepth = 1;

// Shared by make_placeholder and on_item_expanded, which recognises the placeholder by this text,
// so the two must agree.
const QString& loading_text() {
    static const QString text = QStringLiteral("Loading...");
    return text;
}

// Each item keeps its path's own code units, so a name that is not valid
// UTF-8 is listed again exactly as the system gave it.
using NativeUnit = std::filesystem::path::value_type;

// Copies the code units as raw bytes, without a text conversion. "/home" takes 5 bytes where a
// unit is one byte and 10 where it is two; native_path_of divides by the same size.
QByteArray native_bytes(const std::filesystem::path& path) {
    const auto& native = path.native();
    return QByteArray(reinterpret_cast<const char*>(native.data()),
                      static_cast<qsizetype>(native.size() * sizeof(NativeUnit)));
}

void set_native_path(QTreeWidgetItem* item, const std::filesystem::path& path) {
    item->setData(ExclusionsPage::kNameColumn, ExclusionsPage::kNativePathRole, native_bytes(path));
}

// Placeholders are made without a path, so an invalid value tells them from folders.
bool has_path(const QTreeWidgetItem* item) {
    return item->data(ExclusionsPage::kNameColumn, ExclusionsPage::kPathRole).isValid();
}

// Gives a folder that is not listed yet a child, so the view shows an expander the user can open.
QTreeWidgetItem* make_placeholder() {
    auto* placeholder = new QTreeWidgetItem();
    placeholder->setText(ExclusionsPage::kNameColumn, loading_text());
    return placeholder;
}

}  // namespace

// Reverses native_bytes. An item without stored bytes, such as a placeholder, gives an empty path.
std::filesystem::path ExclusionsPage::native_path_of(const QTreeWidgetItem* item) {
    const QByteArray bytes = item->data(kNameColumn, kNativePathRole).toByteArray();
    return std::filesystem::path(std::filesystem::path::string_type(
        reinterpret_cast<const NativeUnit*>(bytes.constData()),
        static_cast<std::size_t>(bytes.size()) / sizeof(NativeUnit)));
}

QTreeWidgetItem* ExclusionsPage::root_item() const {
    return tree_->topLevelItemCount() > 0 ? tree_->topLevelItem(0) : nullptr;
}

QTreeWidgetItem* ExclusionsPage::make_folder_item(const VisibleFolder& folder,
                                                  Qt::CheckState state) {
    auto* item = new QTreeWidgetItem();
    item->setText(kNameColumn, folder.name);
    // Without Qt::ItemIsAutoTristate Qt carries no marks between parents and children;
    // on_item_changed does that.
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(kNameColumn, state);
    item->setData(kNameColumn, kPathRole, folder_path_text(folder.path));
    set_native_path(item, folder.path);
    item->setData(kNameColumn, kListedRole, false);
    return item;
}

// Rebuilds the tree with two levels below the root filled, and placeholders where the next level
// has folders. Marks, size texts and expanded folders are lost with the old items.
void ExclusionsPage::build_folder_tree() {
    // Items are made apart from the view and handed over in one insertion;
    // none of them is in the tree yet, so no change notification runs.
    const QSignalBlocker blocker(tree_);
    tree_->clear();
    tree_->setEnabled(false);

    auto* root = new QTreeWidgetItem();
    root->setText(kNameColumn,
                  QString::fromStdString(platform::folder_tree_root_label(services_.root)));
    root->setFlags(root->flags() | Qt::ItemIsUserCheckable);
    root->setCheckState(kNameColumn, Qt::Unchecked);
    root->setData(kNameColumn, kPathRole, folder_path_text(services_.root));
    set_native_path(root, services_.root);
    add_children(root, 0, kInitialMaxDepth);
    // setExpanded acts through the owning view, so the root has to be inserted before it is
    // expanded.
    tree_->addTopLevelItem(root);
    // Expanding the root by hand lists nothing: the build has its children.
    root->setExpanded(true);

    tree_->setEnabled(true);
    size_label_->setText(QStringLiteral("Total backup size: Select folders to calculate size"));
}

// Lists the folders of `parent` and recurses while `depth` is below `max_depth`. From the build,
// depth 0 makes the root's children and depth 1 makes theirs; there the recursion ends, and a
// probe decides whether a child gets a placeholder.
void ExclusionsPage::add_children(QTreeWidgetItem* parent, int depth, int max_depth) {
    QList<QTreeWidgetItem*> children;
    const std::vector<VisibleFolder> folders = list_visible_subfolders(native_path_of(parent));
    children.reserve(static_cast<qsizetype>(folders.size()));
    for (const VisibleFolder& folder : folders) {
        QTreeWidgetItem* child = make_folder_item(folder, Qt::Unchecked);
        if (depth < max_depth) {
            add_children(child, depth + 1, max_depth);
        } else if (has_visible_subfolder(folder.path)) {
            child->addChild(make_placeholder());
        }
        children.append(child);
    }
    parent->addChildren(children);
}

// Lists a folder at its first opening: drops the placeholder, keeps the children the build made,
// and adds the folders not yet present.
void ExclusionsPage::on_item_expanded(QTreeWidgetItem* item) {
    if (item->data(kNameColumn, kListedRole).toBool()) {
        return;
    }
    // The expansion changes no check state: its own changes must not run
    // the propagation.
    const QSignalBlocker blocker(tree_);
    if (item->childCount() == 1 && item->child(0)->text(kNameColumn) == loading_text()) {
        // takeChild detaches the item and passes its ownership to the caller, so it has to be
        // deleted here.
        delete item->takeChild(0);
    }
    // Children are told apart by their paths' bytes: two names that are
    // not UTF-8 may show the same text.
    QSet<QByteArray> present;
    present.reserve(item->childCount());
    for (int i = 0; i < item->childCount(); ++i) {
        present.insert(item->child(i)->data(kNameColumn, kNativePathRole).toByteArray());
    }
    // New children take over the folder's mark: below a checked folder they arrive checked, so its
    // mark still holds without a call to update_ancestors.
    const Qt::CheckState state = item->checkState(kNameColumn);
    QList<QTreeWidgetItem*> children;
    for (const VisibleFolder& folder : list_visible_subfolders(native_path_of(item))) {
        if (present.contains(native_bytes(folder.path))) {
            continue;
        }
        QTreeWidgetItem* child = make_folder_item(folder, state);
        if (has_visible_subfolder(folder.path)) {
            child->addChild(make_placeholder());
        }
        children.append(child);
    }
    item->addChildren(children);
    // The build does not set the root's flag, so the root is listed once
    // more (adding only new names) when it is first opened again.
    item->setData(kNameColumn, kListedRole, true);
}

// Carries a changed mark down to all descendants, then recomputes the ancestors. The blocker keeps
// the setCheckState calls made on the way from raising itemChanged again.
void ExclusionsPage::on_item_changed(QTreeWidgetItem* item, int column) {
    if (column != kNameColumn) {
        return;
    }
    const QSignalBlocker blocker(tree_);
    const Qt::CheckState state = item->checkState(kNameColumn);
    // A partial mark says nothing about the individual children, so it is not passed down.
    if (state != Qt::PartiallyChecked) {
        for (int i = 0; i < item->childCount(); ++i) {
            set_state_recursive(item->child(i), state);
        }
    }
    update_ancestors(item);
}

void ExclusionsPage::set_state_recursive(QTreeWidgetItem* item, Qt::CheckState state) {
    item->setCheckState(kNameColumn, state);
    for (int i = 0; i < item->childCount(); ++i) {
        set_state_recursive(item->child(i), state);
    }
}

// Goes from the nearest parent upwards, since a level's mark depends on the one below it. With
// three children, two checked and one partial, `checked` is 2 and `unchecked` 0; neither equals 3,
// so the parent becomes partial. `count` is at least 1, because the walk came from a child.
void ExclusionsPage::update_ancestors(QTreeWidgetItem* item) {
    for (QTreeWidgetItem* parent = item->parent(); parent != nullptr; parent = parent->parent()) {
        int checked = 0;
        int unchecked = 0;
        const int count = parent->childCount();
        for (int i = 0; i < count; ++i) {
            switch (parent->child(i)->checkState(kNameColumn)) {
                case Qt::Checked:
                    ++checked;
                    break;
                case Qt::Unchecked:
                    ++unchecked;
                    break;
                case Qt::PartiallyChecked:
                    break;
            }
        }
        const Qt::CheckState state = checked == count     ? Qt::Checked
                                     : unchecked == count ? Qt::Unchecked
                                                          : Qt::PartiallyChecked;
        parent->setCheckState(kNameColumn, state);
    }
}

// The whole tree gets one mark, so no ancestor pass is needed.
void ExclusionsPage::set_all(Qt::CheckState state) {
    const QSignalBlocker blocker(tree_);
    for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
        set_state_recursive(tree_->topLevelItem(i), state);
    }
}

void ExclusionsPage::select_all() {
    // With the root checked, checked_items returns just the root, and one worker measures
    // everything below it.
    set_all(Qt::Checked);
    update_size_calculation();
}

void ExclusionsPage::deselect_all() {
    // Leaves an empty selection, so the recalculation ends at its zero text without starting a
    // worker.
    set_all(Qt::Unchecked);
    update_size_calculation();
}

// Walks depth-first with an explicit stack; children are pushed in reverse so that the first is
// popped first. For a partial root with A checked, B unchecked and C checked, the stack holds C,
// B, A, and the result is A, C.
std::vector<QTreeWidgetItem*> ExclusionsPage::checked_items() const {
    std::vector<QTreeWidgetItem*> result;
    std::vector<QTreeWidgetItem*> pending;
    for (int i = tree_->topLevelItemCount() - 1; i >= 0; --i) {
        pending.push_back(tree_->topLevelItem(i));
    }
    while (!pending.empty()) {
        QTreeWidgetItem* item = pending.back();
        pending.pop_back();
        // A checked folder stands for its whole subtree, listed or not, so the walk goes no deeper
        // and measures nothing twice. has_path keeps out a placeholder, which set_state_recursive
        // may have checked.
        if (item->checkState(kNameColumn) == Qt::Checked && has_path(item)) {
            result.push_back(item);
            continue;
        }
        for (int i = item->childCount() - 1; i >= 0; --i) {
            pending.push_back(item->child(i));
        }
    }
    return result;
}

QStringList ExclusionsPage::get_checked_folders() const {
    QStringList folders;
    for (const QTreeWidgetItem* item : checked_items()) {
        folders.append(item->data(kNameColumn, kPathRole).toString());
    }
    return folders;
}

// Searches the items made so far by path text and returns null when none has it, which can happen
// after a rebuild. Siblings are visited last first.
QTreeWidgetItem* ExclusionsPage::find_item(const QString& path) const {
    std::vector<QTreeWidgetItem*> pending;
    for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
        pending.push_back(tree_->topLevelItem(i));
    }
    while (!pending.empty()) {
        QTreeWidgetItem* item = pending.back();
        pending.pop_back();
        if (item->data(kNameColumn, kPathRole).toString() == path) {
            return item;
        }
        for (int i = 0; i < item->childCount(); ++i) {
            pending.push_back(item->child(i));
        }
    }
    return nullptr;
}

}  // namespace kestrova
