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

void RecoveryTab::filter_files(const QString& text) {
    if (text.isEmpty()) {
        show_all_items(file_tree_->invisibleRootItem());
        return;
    }
    filter_tree_items(file_tree_->invisibleRootItem(), text.toLower());
}

bool RecoveryTab::filter_tree_items(QTreeWidgetItem* parent, const QString& lowered_text) {
    bool any_visible = false;
    for (int i = 0; i < parent->childCount(); ++i) {
        CatalogueTreeItem* child = catalogue_item(parent->child(i));
        if (child == nullptr) {
            continue;
        }
        // The whole text counts, emoji and " [DELETED]" included, so that
        // "deleted" finds every deleted file.
        const bool matches = child->search_text().contains(lowered_text);
        const bool child_has_visible = filter_tree_items(child, lowered_text);
        const bool hidden = !matches && !child_has_visible;
        child->set_filtered_out(hidden);
        if (child_has_visible && !child->isExpanded()) {
            child->setExpanded(true);
        }
        any_visible = any_visible || !hidden;
    }
    return any_visible;
}

void RecoveryTab::show_all_items(QTreeWidgetItem* parent) {
    for (int i = 0; i < parent->childCount(); ++i) {
        if (CatalogueTreeItem* child = catalogue_item(parent->child(i))) {
            child->set_filtered_out(false);
            show_all_items(child);
        }
    }
}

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
