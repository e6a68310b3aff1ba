#pragma once

// The Recovery tab's tree items over the compact index of the catalogue's
// tree (tabs/file_tree_index.h). A folder's items are made when it is first
// opened, so a catalogue of a million files costs items for what the user
// has opened only. A search shows its matches and the folders on their way
// only, each made from the index; the folders holding matches open in
// pre-order while the rows shown stay within kOpenRowsLimit, the others
// open on a click. Clearing the search gives back the tree as it was opened
// before the search began.

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "tabs/file_tree_index.h"
#include "tabs/file_tree_items.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace kestrova {

// Rows a search opens folders for; a folder whose matches would go past it
// stays closed.
inline constexpr std::size_t kOpenRowsLimit = 5000;

class LazyFileTree {
public:
    using Node = FileTreeIndex::Node;

    explicit LazyFileTree(QTreeWidget& tree);

    // Shows `index` in place of what the tree showed, without a search.
    void show(std::shared_ptr<const FileTreeIndex> index);
    const FileTreeIndex* index() const { return index_.get(); }
    // Makes the children of a folder item that has none made yet: every
    // entry, or while searching those that match or hold a match.
    void fill(QTreeWidgetItem* item);
    // Shows the entries whose item text holds `text`, in any case; an empty
    // text ends the search.
    void set_filter(const QString& text);
    bool is_searching() const { return searching_; }
    // The item that shows `node`, the folders above it made and opened;
    // none when the search hides it.
    QTreeWidgetItem* reveal(Node node);
    // The entry `item` shows; none for another item.
    static std::optional<Node> node_of(QTreeWidgetItem* item);
    // The entry of the current item; while searching, the one that was
    // current before the search hid it.
    std::optional<Node> current_node() const;

private:
    bool is_shown(Node node) const;
    // The search hides nothing below `folder`.
    bool holds_match(Node folder) const;
    QTreeWidgetItem* make_item(Node node);
    void make_top_level();
    void mark_matches(const QString& lowered_text);
    void open_matches();
    // The opened folders, parents before children.
    std::vector<Node> open_folders() const;
    void remember_current();
    void restore_current(bool only_if_open);

    QTreeWidget& tree_;
    std::shared_ptr<const FileTreeIndex> index_;
    const TreeItemLooks looks_;
    bool searching_ = false;
    // While searching: which files match, and for each folder whether it
    // matches and whether it holds a match.
    std::vector<std::uint8_t> shown_files_;
    std::vector<std::uint8_t> shown_folders_;
    std::vector<Node> open_before_search_;
    std::optional<Node> current_;
};

}  // namespace kestrova
