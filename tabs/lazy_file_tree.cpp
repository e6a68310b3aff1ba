#include "tabs/lazy_file_tree.h"

#include <QTreeWidget>
#include <algorithm>
#include <utility>

namespace kestrova {
namespace {

// What the search found at a folder.
constexpr std::uint8_t kMatches = 1;
constexpr std::uint8_t kHoldsMatch = 2;

using Node = FileTreeIndex::Node;

QTreeWidgetItem* child_showing(QTreeWidgetItem* parent, Node node) {
    for (int i = 0; i < parent->childCount(); ++i) {
        if (LazyFileTree::node_of(parent->child(i)) == node) {
            return parent->child(i);
        }
    }
    return nullptr;
}

FolderTreeItem* as_folder(QTreeWidgetItem* item) {
    return item != nullptr && item->type() == FolderTreeItem::kType
               ? static_cast<FolderTreeItem*>(item)
               : nullptr;
}

}  // namespace

LazyFileTree::LazyFileTree(QTreeWidget& tree) : tree_(tree) {
    QObject::connect(&tree_, &QTreeWidget::itemExpanded, &tree_,
                     [this](QTreeWidgetItem* item) { fill(item); });
}

void LazyFileTree::show(std::shared_ptr<const FileTreeIndex> index) {
    index_ = std::move(index);
    searching_ = false;
    shown_files_ = {};
    shown_folders_ = {};
    open_before_search_.clear();
    current_.reset();
    make_top_level();
}

std::optional<Node> LazyFileTree::node_of(QTreeWidgetItem* item) {
    const CatalogueTreeItem* catalogue = catalogue_item(item);
    if (catalogue == nullptr) {
        return std::nullopt;
    }
    return catalogue->node();
}

bool LazyFileTree::is_shown(Node node) const {
    if (!searching_) {
        return true;
    }
    return FileTreeIndex::is_folder(node) ? shown_folders_[FileTreeIndex::folder_number(node)] != 0
                                          : shown_files_[node] != 0;
}

bool LazyFileTree::holds_match(Node folder) const {
    return !searching_ || (shown_folders_[FileTreeIndex::folder_number(folder)] & kHoldsMatch) != 0;
}

QTreeWidgetItem* LazyFileTree::make_item(Node node) {
    QTreeWidgetItem* item = make_tree_item(*index_, node, looks_);
    if (FolderTreeItem* folder = as_folder(item); folder != nullptr && !holds_match(node)) {
        // A folder found by its own name: the search shows nothing below it.
        folder->set_filled();
        folder->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
    }
    return item;
}

void LazyFileTree::make_top_level() {
    tree_.clear();
    if (!index_) {
        return;
    }
    QList<QTreeWidgetItem*> items;
    for (const Node node : index_->children(FileTreeIndex::kRoot)) {
        if (is_shown(node)) {
            items.append(make_item(node));
        }
    }
    tree_.addTopLevelItems(items);
}

void LazyFileTree::fill(QTreeWidgetItem* item) {
    FolderTreeItem* folder = as_folder(item);
    if (folder == nullptr || folder->is_filled() || !index_) {
        return;
    }
    folder->set_filled();
    QList<QTreeWidgetItem*> items;
    for (const Node node : index_->children(folder->node())) {
        if (is_shown(node)) {
            items.append(make_item(node));
        }
    }
    folder->addChildren(items);
    folder->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

QTreeWidgetItem* LazyFileTree::reveal(Node node) {
    if (!index_ || !is_shown(node)) {
        return nullptr;
    }
    std::vector<Node> chain{node};
    for (Node at = index_->parent(node); at != FileTreeIndex::kRoot; at = index_->parent(at)) {
        chain.push_back(at);
    }
    QTreeWidgetItem* item = tree_.invisibleRootItem();
    for (auto at = chain.rbegin(); at != chain.rend(); ++at) {
        if (item != tree_.invisibleRootItem()) {
            fill(item);
            item->setExpanded(true);
        }
        item = child_showing(item, *at);
        if (item == nullptr) {
            return nullptr;
        }
    }
    return item;
}

std::vector<Node> LazyFileTree::open_folders() const {
    std::vector<Node> open;
    std::vector<QTreeWidgetItem*> pending{tree_.invisibleRootItem()};
    while (!pending.empty()) {
        QTreeWidgetItem* item = pending.back();
        pending.pop_back();
        if (const auto node = node_of(item); node && item->isExpanded()) {
            open.push_back(*node);
        } else if (item != tree_.invisibleRootItem()) {
            continue;
        }
        for (int i = item->childCount(); i-- > 0;) {
            pending.push_back(item->child(i));
        }
    }
    return open;
}

std::optional<Node> LazyFileTree::current_node() const {
    if (const auto node = node_of(tree_.currentItem())) {
        return node;
    }
    return searching_ ? current_ : std::nullopt;
}

void LazyFileTree::remember_current() {
    if (const auto node = node_of(tree_.currentItem())) {
        current_ = node;
    }
}

void LazyFileTree::restore_current(bool only_if_open) {
    if (!current_ || !is_shown(*current_)) {
        return;
    }
    if (only_if_open) {
        for (Node at = index_->parent(*current_); at != FileTreeIndex::kRoot;
             at = index_->parent(at)) {
            if (std::find(open_before_search_.begin(), open_before_search_.end(), at) ==
                open_before_search_.end()) {
                return;
            }
        }
    }
    if (QTreeWidgetItem* item = reveal(*current_)) {
        tree_.setCurrentItem(item);
    }
}

void LazyFileTree::set_filter(const QString& text) {
    if (!index_) {
        return;
    }
    remember_current();
    if (text.isEmpty()) {
        if (!searching_) {
            return;
        }
        searching_ = false;
        make_top_level();
        for (const Node folder : open_before_search_) {
            if (QTreeWidgetItem* item = reveal(folder)) {
                fill(item);
                item->setExpanded(true);
            }
        }
        restore_current(true);
        open_before_search_.clear();
        current_.reset();
        return;
    }
    if (!searching_) {
        open_before_search_ = open_folders();
    }
    mark_matches(text.toLower());
    searching_ = true;
    make_top_level();
    open_matches();
    restore_current(false);
}

void LazyFileTree::mark_matches(const QString& lowered_text) {
    shown_files_.assign(index_->file_count(), 0);
    shown_folders_.assign(index_->folder_count(), 0);
    for (const Node node : index_->matches(lowered_text)) {
        if (FileTreeIndex::is_folder(node)) {
            shown_folders_[FileTreeIndex::folder_number(node)] |= kMatches;
        } else {
            shown_files_[node] = 1;
        }
        for (Node at = index_->parent(node); at != FileTreeIndex::kRoot; at = index_->parent(at)) {
            std::uint8_t& state = shown_folders_[FileTreeIndex::folder_number(at)];
            if ((state & kHoldsMatch) != 0) {
                break;
            }
            state |= kHoldsMatch;
        }
    }
}

void LazyFileTree::open_matches() {
    std::size_t rows = static_cast<std::size_t>(tree_.topLevelItemCount());
    std::vector<QTreeWidgetItem*> pending;
    for (int i = tree_.topLevelItemCount(); i-- > 0;) {
        pending.push_back(tree_.topLevelItem(i));
    }
    while (!pending.empty()) {
        FolderTreeItem* folder = as_folder(pending.back());
        pending.pop_back();
        if (folder == nullptr || !holds_match(folder->node())) {
            continue;
        }
        const auto entries = index_->children(folder->node());
        const auto shown = static_cast<std::size_t>(std::count_if(
            entries.begin(), entries.end(), [this](Node node) { return is_shown(node); }));
        if (rows + shown > kOpenRowsLimit) {
            continue;
        }
        rows += shown;
        fill(folder);
        folder->setExpanded(true);
        for (int i = folder->childCount(); i-- > 0;) {
            pending.push_back(folder->child(i));
        }
    }
}

}  // namespace kestrova
