// The Recovery tab's folder tree: loading it from the catalogue, refreshing
// it and choosing a file in it with a click.

#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTreeWidget>
#include <exception>
#include <string>
#include <system_error>

#include "engine/catalogue/database.h"
#include "engine/catalogue/directory_tree.h"
#include "engine/logging.h"
#include "platform/file_system.h"
#include "tabs/catalogue_reads.h"
#include "tabs/file_tree_index.h"
#include "tabs/file_tree_items.h"
#include "tabs/recovery_tab.h"

namespace kestrova {

void RecoveryTab::load_file_tree() {
    ++load_file_tree_calls_;
    const auto logger = logging::get(logging::kRootLogger);
    if (settings_.backup_directory().isEmpty()) {
        logger->warn("No backup directory configured");
        return;
    }
    // Opening a catalogue creates a missing file, and the tab never makes
    // one: a backup drive that is not mounted must not gain an empty one.
    const std::filesystem::path db_path = catalogue_file();
    std::error_code error;
    if (!std::filesystem::exists(db_path, error)) {
        logger->warn("Database not found at {}", platform::path_to_utf8(db_path));
        show_lost_catalogue();
        return;
    }

    try {
        logger->info("Loading file tree from {}", platform::path_to_utf8(db_path));
        db_.reset();
        db_ = std::make_unique<BackupDatabase>(
            db_path, catalogue_read_options(*services_.catalogue_busy_timeout));
        // The tree read before goes first: two of a million files each
        // would double the peak, and a failed read clears the tree anyway.
        tree_items_->show(nullptr);
        auto index = std::make_shared<FileTreeIndex>(read_file_tree_index(*db_));
        logger->info("Retrieved directory tree with {} root items",
                     index->children(FileTreeIndex::kRoot).size());
        tree_sources_ = index->source_directories();
        tree_items_->show(std::move(index));
        logger->info("File tree built with {} top-level items", file_tree_->topLevelItemCount());
        expand_source_folders();
        hide_catalogue_notice();
    } catch (const std::exception& failure) {
        show_unread_catalogue("Error loading file tree",
                              QStringLiteral("Failed to load file tree:"), failure);
    }
}

void RecoveryTab::reload_if_unread() {
    if (!catalogue_notice_label_->isHidden()) {
        load_file_tree();
    }
}

void RecoveryTab::fill_folder(QTreeWidgetItem* item) {
    tree_items_->fill(item);
}

void RecoveryTab::expand_source_folders() {
    for (int i = 0; i < file_tree_->topLevelItemCount(); ++i) {
        file_tree_->topLevelItem(i)->setExpanded(true);
    }
    // The anchors alone would leave every backed-up folder several closed
    // levels down ("/" holds "home", which holds the user's folder, ...):
    // open the way to each, and the folder itself.
    const FileTreeIndex& index = *tree_items_->index();
    for (const std::string& source : tree_sources_) {
        FileTreeIndex::Node folder = FileTreeIndex::kRoot;
        for (const std::string& component : full_path_components(source, {})) {
            const auto child = index.child_named(folder, component);
            if (!child || !FileTreeIndex::is_folder(*child)) {
                break;
            }
            folder = *child;
            if (QTreeWidgetItem* item = tree_items_->reveal(folder)) {
                item->setExpanded(true);
            }
        }
    }
}

void RecoveryTab::refresh_file_list() {
    std::optional<FileNode> remembered;
    if (const auto node = tree_items_->current_node(); node && !FileTreeIndex::is_folder(*node)) {
        remembered = tree_items_->index()->file_node(*node);
    }
    search_input_->clear();
    load_file_tree();
    if (remembered) {
        reselect_file_node(remembered->id, remembered->source_directory);
    }
    show_refreshed_look();
}

void RecoveryTab::reselect_file_node(std::int64_t id, const std::string& source_directory) {
    // The same node, not the first item of the same name: a file backed up
    // from two folders shows under both, and a deleted file's text differs
    // from its name.
    const FileTreeIndex* index = tree_items_->index();
    const auto node = index != nullptr ? index->find_file(id, source_directory) : std::nullopt;
    QTreeWidgetItem* item = node ? tree_items_->reveal(*node) : nullptr;
    if (item == nullptr) {
        return;
    }
    file_tree_->setCurrentItem(item);
    file_tree_->scrollToItem(item);
}

void RecoveryTab::on_file_selected(QTreeWidgetItem* item, int /*column*/) {
    const FileNode* node = file_node_of(item);
    if (node == nullptr) {
        show_no_selected_file();
        versions_table_->setRowCount(0);
        current_file_id_.reset();
        return;
    }
    const std::int64_t id = node->id;
    current_file_id_ = id;
    show_selected_file(node->relative_path, node->is_deleted);
    load_file_versions(id, node->source_directory);
}

}  // namespace kestrova
