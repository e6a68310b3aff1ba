// The Recovery tab's folder tree: loading it from the catalogue, refreshing
// it and choosing a file in it with a click.

#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTreeWidget>
#include <exception>
#include <set>
#include <string>
#include <system_error>

#include "engine/catalogue/database.h"
#include "engine/catalogue/directory_tree.h"
#include "engine/logging.h"
#include "platform/file_system.h"
#include "tabs/catalogue_reads.h"
#include "tabs/file_tree_items.h"
#include "tabs/recovery_tab.h"

namespace kestrova {
namespace {

// The source folders of the file nodes in `level` and below.
void collect_source_directories(const DirectoryTree& level, std::set<std::string>& sources) {
    for (const auto& [name, entry] : level) {
        if (entry.file) {
            sources.insert(entry.file->source_directory);
        } else {
            collect_source_directories(entry.children, sources);
        }
    }
}

// The folder item named `name` among the children of `parent`.
QTreeWidgetItem* child_folder_named(QTreeWidgetItem* parent, const QString& name) {
    for (int i = 0; i < parent->childCount(); ++i) {
        QTreeWidgetItem* child = parent->child(i);
        if (file_node_of(child) == nullptr && item_name(child) == name) {
            return child;
        }
    }
    return nullptr;
}

}  // namespace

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
        DirectoryTree tree = db_->get_directory_tree(true);
        logger->info("Retrieved directory tree with {} root items", tree.size());
        std::set<std::string> sources;
        collect_source_directories(tree, sources);
        tree_sources_.assign(sources.begin(), sources.end());

        file_tree_->clear();
        build_tree_widget(tree, file_tree_->invisibleRootItem());
        logger->info("File tree built with {} top-level items", file_tree_->topLevelItemCount());
        file_tree_->expandToDepth(0);
        expand_source_folders(sources);
        hide_catalogue_notice();
    } catch (const std::exception& failure) {
        show_unread_catalogue("Error loading file tree", tr("Failed to load file tree:"), failure);
    }
}

void RecoveryTab::reload_if_unread() {
    if (!catalogue_notice_label_->isHidden()) {
        load_file_tree();
    }
}

void RecoveryTab::expand_source_folders(const std::set<std::string>& sources) {
    // The anchors alone would leave every backed-up folder several closed
    // levels down ("/" holds "home", which holds the user's folder, ...):
    // open the way to each, and the folder itself.
    for (const std::string& source : sources) {
        QTreeWidgetItem* item = file_tree_->invisibleRootItem();
        for (const std::string& component : full_path_components(source, {})) {
            item = child_folder_named(item, display_text(component).trimmed());
            if (item == nullptr) {
                break;
            }
            item->setExpanded(true);
        }
    }
}

void RecoveryTab::build_tree_widget(DirectoryTree& tree, QTreeWidgetItem* parent) {
    const TreeItemLooks looks;
    // One insertion for the whole tree: the items are built apart from the
    // view and handed to it together.
    parent->addChildren(make_tree_items(tree, looks));
}

void RecoveryTab::refresh_file_list() {
    std::optional<FileNode> remembered;
    if (const FileNode* node = file_node_of(file_tree_->currentItem())) {
        remembered = *node;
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
    QTreeWidgetItem* item = find_file_item(file_tree_->invisibleRootItem(), id, source_directory);
    if (item == nullptr) {
        return;
    }
    for (QTreeWidgetItem* folder = item->parent(); folder != nullptr; folder = folder->parent()) {
        folder->setExpanded(true);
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
