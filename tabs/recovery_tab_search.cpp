// Finding files in the Recovery tab's tree: the filter of the search box
// and the walk that selects a file by its relative path.

#include <QTreeWidget>
#include <filesystem>

#include "engine/logging.h"
#include "tabs/file_tree_items.h"
#include "tabs/recovery_tab.h"

namespace kestrova {
namespace {

// Where the catalogue's relative paths split into components.
const QChar kPathSeparator(static_cast<char16_t>(std::filesystem::path::preferred_separator));

}  // namespace

// The text is lowered once for the whole walk. The invisible root has no index of its own, so an
// invalid QModelIndex stands for it as the parent of the top rows.
void RecoveryTab::filter_files(const QString& text) {
    if (text.isEmpty()) {
        show_all_items(file_tree_->invisibleRootItem(), QModelIndex());
        return;
    }
    filter_tree_items(file_tree_->invisibleRootItem(), QModelIndex(), text.toLower());
}

// Children are decided before their parent, and the result says whether any row at this level
// stays visible. For "report", a match on docs/2024/report.txt keeps 2024 visible, which keeps
// docs visible, and both are expanded. A folder that matches only by its own text is shown, but
// its children are still judged by theirs.
bool RecoveryTab::filter_tree_items(QTreeWidgetItem* parent, const QModelIndex& parent_index,
                                    const QString& lowered_text) {
    const QAbstractItemModel* model = file_tree_->model();
    bool any_visible = false;
    for (int row = 0; row < parent->childCount(); ++row) {
        const CatalogueTreeItem* child = catalogue_item(parent->child(row));
        if (child == nullptr) {
            continue;
        }
        // The whole text counts, emoji and " [DELETED]" included, so that
        // "deleted" finds every deleted file.
        const bool matches = child->search_text().contains(lowered_text);
        const QModelIndex index = model->index(row, 0, parent_index);
        // Runs even when the item itself matches, because the call also sets the hidden state of
        // the rows below; skipping it would leave them as the previous filter did.
        const bool child_has_visible =
            child->childCount() > 0 && filter_tree_items(parent->child(row), index, lowered_text);
        const bool hidden = !matches && !child_has_visible;
        set_filtered_out(parent->child(row), row, parent_index, hidden);
        // Opens the way to a visible row. Clearing the filter does not close these folders again,
        // since show_all_items changes only the hidden state.
        if (child_has_visible && !file_tree_->isExpanded(index)) {
            file_tree_->expand(index);
        }
        any_visible = any_visible || !hidden;
    }
    return any_visible;
}

void RecoveryTab::show_all_items(QTreeWidgetItem* parent, const QModelIndex& parent_index) {
    const QAbstractItemModel* model = file_tree_->model();
    for (int row = 0; row < parent->childCount(); ++row) {
        QTreeWidgetItem* child = parent->child(row);
        set_filtered_out(child, row, parent_index, false);
        if (child->childCount() > 0) {
            show_all_items(child, model->index(row, 0, parent_index));
        }
    }
}

// The item remembers its state, so the view is told only about changes while the user types. Flag
// and row must change together: a row hidden elsewhere would look unfiltered here and not be shown
// again.
void RecoveryTab::set_filtered_out(QTreeWidgetItem* item, int row, const QModelIndex& parent_index,
                                   bool hidden) {
    CatalogueTreeItem* catalogue = catalogue_item(item);
    if (catalogue != nullptr && catalogue->is_filtered_out() != hidden) {
        catalogue->set_filtered_out(hidden);
        file_tree_->setRowHidden(row, parent_index, hidden);
    }
}

// Splits the path into names, "docs/a.txt" into "docs" and "a.txt" with a slash as separator. They
// are trimmed as in expand_source_folders, because both are compared with item_name.
void RecoveryTab::select_file_in_tree(const std::string& relative_path) {
    QStringList components = display_text(relative_path).split(kPathSeparator);
    for (QString& component : components) {
        component = component.trimmed();
    }
    if (!search_and_select_recursive(file_tree_->invisibleRootItem(), components)) {
        logging::get(logging::kRootLogger)
            ->warn("Failed to find and select file in tree: {}", relative_path);
    }
}

// The relative path may begin at any level, as folders above the source also have items, so each
// item is tried as its start. The first hit wins; for a file present under two sources,
// reselect_file_node is the exact way.
bool RecoveryTab::search_and_select_recursive(QTreeWidgetItem* parent,
                                              const QStringList& components) {
    // Pre-order: an item itself, then its children.
    for (int i = 0; i < parent->childCount(); ++i) {
        QTreeWidgetItem* child = parent->child(i);
        if (find_and_select_path(child, components, 0)) {
            return true;
        }
        if (child->childCount() > 0 && search_and_select_recursive(child, components)) {
            return true;
        }
    }
    return false;
}

// Matches one component per level without skipping any: for "docs", "a.txt" the item must be docs
// and a direct child a.txt. The last match becomes the current item; a dead end returns false, so
// the caller tries the next sibling.
bool RecoveryTab::find_and_select_path(QTreeWidgetItem* item, const QStringList& components,
                                       qsizetype depth) {
    if (depth >= components.size() || item_name(item) != components[depth]) {
        return false;
    }
    // Folders expanded on the way stay expanded even when the path fails
    // further down.
    item->setExpanded(true);
    if (depth == components.size() - 1) {
        file_tree_->setCurrentItem(item);
        file_tree_->scrollToItem(item);
        return true;
    }
    for (int i = 0; i < item->childCount(); ++i) {
        if (find_and_select_path(item->child(i), components, depth + 1)) {
            return true;
        }
    }
    return false;
}

}  // namespace kestrova
