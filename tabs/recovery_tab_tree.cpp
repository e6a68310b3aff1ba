// The Recovery tab's folder tree: loading it from the catalogue, refreshing
// it and choosing a file in it with a click.

#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QThread>
#include <QTreeWidget>
#include <exception>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/catalogue/database.h"
#include "engine/catalogue/directory_tree.h"
#include "engine/logging.h"
#include "platform/file_system.h"
#include "tabs/catalogue_reads.h"
#include "tabs/file_tree_index.h"
#include "tabs/file_tree_items.h"
#include "tabs/recovery_tab.h"

namespace kestrova {

// What a read of the tree found: the index, or why there is none.
struct RecoveryTab::TreeRead {
    std::shared_ptr<const FileTreeIndex> index;
    std::exception_ptr failure;
};

void RecoveryTab::load_file_tree() {
    ++load_file_tree_calls_;
    // A read still under way is not shown: this load replaces it.
    tree_read_.reset();
    const auto logger = logging::get(logging::kRootLogger);
    if (settings_.backup_directory().isEmpty()) {
        logger->warn("No backup directory configured");
        after_tree_read_.clear();
        return;
    }
    // Opening a catalogue creates a missing file, and the tab never makes
    // one: a backup drive that is not mounted must not gain an empty one.
    const std::filesystem::path db_path = catalogue_file();
    std::error_code error;
    if (!std::filesystem::exists(db_path, error)) {
        logger->warn("Database not found at {}", platform::path_to_utf8(db_path));
        after_tree_read_.clear();
        show_lost_catalogue();
        return;
    }

    try {
        logger->info("Loading file tree from {}", platform::path_to_utf8(db_path));
        db_.reset();
        db_ = std::make_unique<BackupDatabase>(
            db_path, catalogue_read_options(*services_.catalogue_busy_timeout));
    } catch (const std::exception& failure) {
        after_tree_read_.clear();
        show_unread_catalogue("Error loading file tree", tr("Failed to load file tree:"), failure);
        return;
    }
    // The tree read before goes first: two of a million files each would
    // double the peak, and a failed read clears the tree anyway.
    tree_items_->show(nullptr);
    // The read has a connection of its own, with the same busy wait: the
    // tab's connection stays with the GUI thread.
    auto read = std::make_shared<TreeRead>();
    tree_read_ = read;
    const auto read_tree = [read, db_path,
                            options = catalogue_read_options(*services_.catalogue_busy_timeout)] {
        try {
            BackupDatabase reader(db_path, options);
            read->index = std::make_shared<FileTreeIndex>(read_file_tree_index(reader));
        } catch (...) {
            read->failure = std::current_exception();
        }
    };
    const auto show_read = [this, read] {
        if (tree_read_ == read) {
            tree_read_.reset();
            finish_tree_read(*read);
        }
    };
    if (!services_.read_tree_in_background) {
        read_tree();
        show_read();
        return;
    }
    QThread* thread = QThread::create(read_tree);
    connect(thread, &QThread::finished, this, show_read);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    tree_read_thread_ = thread;
    thread->start();
}

void RecoveryTab::finish_tree_read(const TreeRead& read) {
    std::vector<std::function<void()>> waiting;
    waiting.swap(after_tree_read_);
    try {
        if (read.failure) {
            std::rethrow_exception(read.failure);
        }
        const auto logger = logging::get(logging::kRootLogger);
        logger->info("Retrieved directory tree with {} root items",
                     read.index->children(FileTreeIndex::kRoot).size());
        tree_sources_ = read.index->source_directories();
        tree_items_->show(read.index);
        logger->info("File tree built with {} top-level items", file_tree_->topLevelItemCount());
        expand_source_folders();
        hide_catalogue_notice();
    } catch (const std::exception& failure) {
        show_unread_catalogue("Error loading file tree",
                              tr("Failed to load file tree:"), failure);
        return;
    }
    for (const auto& step : waiting) {
        step();
    }
}

void RecoveryTab::when_tree_read(std::function<void()> step) {
    if (tree_read_) {
        after_tree_read_.push_back(std::move(step));
    } else {
        step();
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
        when_tree_read([this, id = remembered->id, source = remembered->source_directory] {
            reselect_file_node(id, source);
        });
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
