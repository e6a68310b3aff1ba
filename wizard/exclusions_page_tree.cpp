// The folder tree: building it, listing a folder when it is opened, and
// finding or making the item of a folder.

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

const QString& loading_text() {
    static const QString text = ExclusionsPage::tr("Loading...");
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
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(kNameColumn, state);
    item->setData(kNameColumn, kShownStateRole, static_cast<int>(state));
    item->setData(kNameColumn, kPathRole, folder_path_text(folder.path));
    set_native_path(item, folder.path);
    item->setData(kNameColumn, kListedRole, false);
    return item;
}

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
    root->setData(kNameColumn, kShownStateRole, static_cast<int>(Qt::Unchecked));
    root->setData(kNameColumn, kPathRole, folder_path_text(services_.root));
    set_native_path(root, services_.root);
    add_children(root, 0, kInitialMaxDepth);
    tree_->addTopLevelItem(root);
    // Expanding the root by hand lists nothing: the build has its children.
    root->setExpanded(true);

    show_marked_folders();
    show_marks();
    tree_->setEnabled(true);
    size_label_->setText(tr("Total backup size: Select folders to calculate size"));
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

void ExclusionsPage::on_item_expanded(QTreeWidgetItem* item) {
    list_children(item);
}

void ExclusionsPage::list_children(QTreeWidgetItem* item) {
    if (item->data(kNameColumn, kListedRole).toBool()) {
        return;
    }
    // Listing changes no check state: its own changes must not run the
    // selection's handler.
    const QSignalBlocker blocker(tree_);
    if (item->childCount() == 1 && item->child(0)->text(kNameColumn) == loading_text()) {
        delete item->takeChild(0);
    }
    // Children are told apart by their paths' bytes: two names that are
    // not UTF-8 may show the same text.
    QSet<QByteArray> present;
    present.reserve(item->childCount());
    for (int i = 0; i < item->childCount(); ++i) {
        present.insert(item->child(i)->data(kNameColumn, kNativePathRole).toByteArray());
    }
    // A folder listed now has no mark of its own yet.
    const Qt::CheckState state = is_included(native_path_of(item)) ? Qt::Checked : Qt::Unchecked;
    QList<QTreeWidgetItem*> children;
    for (const VisibleFolder& folder : list_visible_subfolders(native_path_of(item))) {
        if (present.contains(native_bytes(folder.path))) {
            continue;
        }
        QTreeWidgetItem* child = make_folder_item(folder, state);
        if (has_visible_subfolder(folder.path)) {
            child->addChild(make_placeholder());
            if (state == Qt::Checked) {
                child->child(0)->setCheckState(kNameColumn, state);
            }
        }
        children.append(child);
    }
    item->addChildren(children);
    // The build does not set the root's flag, so the root is listed once
    // more (adding only new names) when it is first opened again.
    item->setData(kNameColumn, kListedRole, true);
}

QTreeWidgetItem* ExclusionsPage::item_for(const std::filesystem::path& folder) {
    const QSignalBlocker blocker(tree_);
    QTreeWidgetItem* item = root_item();
    if (item == nullptr || !(folder == services_.root || lies_below(folder, services_.root))) {
        // Outside the tree's root: a top-level item that names the path.
        for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
            if (native_path_of(tree_->topLevelItem(i)) == folder) {
                return tree_->topLevelItem(i);
            }
        }
        item = make_folder_item({folder, folder_path_text(folder)}, Qt::Unchecked);
        tree_->addTopLevelItem(item);
        return item;
    }
    std::filesystem::path current = services_.root;
    for (const std::filesystem::path& name : folder.lexically_relative(services_.root)) {
        if (name == ".") {
            break;
        }
        list_children(item);
        current /= name;
        QTreeWidgetItem* child = nullptr;
        const QByteArray wanted = native_bytes(current);
        for (int i = 0; i < item->childCount() && child == nullptr; ++i) {
            if (item->child(i)->data(kNameColumn, kNativePathRole).toByteArray() == wanted) {
                child = item->child(i);
            }
        }
        if (child == nullptr) {
            // Hidden, or gone since it was chosen: shown all the same, so
            // that it can be unticked.
            child = make_folder_item({current, folder_path_text(name)}, Qt::Unchecked);
            child->setData(kNameColumn, kListedRole, true);
            item->addChild(child);
        }
        item = child;
    }
    return item;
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
