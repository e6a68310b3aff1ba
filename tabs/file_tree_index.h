#pragma once

// The Recovery tab's whole folder tree in compact form: one buffer of the
// catalogue's bytes for every name and relative path, small fixed records
// for the folders and files, and the entries of each folder as one range of
// node numbers. A million files take tens of megabytes here, where a tree
// item per file took most of a kilobyte, so the tab makes items only for
// the folders that are open. The search box's filter scans one text that
// holds every entry's lower-cased item text, in the tree's pre-order.
//
// The tree is the one add_to_directory_tree builds (engine/catalogue/
// directory_tree.h): the same places, clashes resolved the same way, the
// entries of a folder in byte order of their names.

#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/catalogue/database_records.h"

namespace kestrova {

class BackupDatabase;

class FileTreeIndex {
public:
    // A folder or a file of the tree: a folder's number carries kFolderMark,
    // a file's is its place among the files.
    using Node = std::uint32_t;
    static constexpr Node kFolderMark = 0x8000'0000U;
    // The invisible folder that holds the anchors.
    static constexpr Node kRoot = kFolderMark;

    static bool is_folder(Node node) { return (node & kFolderMark) != 0; }
    // A folder's place among the folders, the root's 0.
    static std::uint32_t folder_number(Node folder) { return folder & ~kFolderMark; }

    FileTreeIndex();

    // Places one file node; `finish` must follow the last.
    void add(const FileNodeRow& row);
    // Orders every folder's entries, resolves the clashes and makes the
    // search text. The index is read only afterwards.
    void finish();

    std::span<const Node> children(Node folder) const;
    // The folder that holds `node`; kRoot for an anchor.
    Node parent(Node node) const;
    // The entry's name: the catalogue's bytes.
    std::string_view name(Node node) const;
    bool is_deleted(Node file) const;
    FileNode file_node(Node file) const;
    // The entry of `folder` with this name.
    std::optional<Node> child_named(Node folder, std::string_view name) const;
    // Every entry, the root left out, in pre-order.
    std::span<const Node> pre_order() const { return search_nodes_; }
    // The folder's full path, anchor first.
    std::vector<std::string> components(Node folder) const;
    // The source folders of the file nodes, in byte order.
    const std::vector<std::string>& source_directories() const { return sorted_sources_; }
    // The file node with this id and source folder, if the tree shows it.
    std::optional<Node> find_file(std::int64_t id, std::string_view source_directory) const;
    // The entries whose lower-cased item text (tabs/file_tree_items.h)
    // holds `lowered_text`, in pre-order.
    std::vector<Node> matches(QStringView lowered_text) const;

    std::size_t folder_count() const { return folders_.size(); }
    std::size_t file_count() const { return files_.size(); }
    // Folders and files the tree shows, the root not counted.
    std::size_t entry_count() const { return search_nodes_.size(); }

private:
    struct Folder {
        Node parent = kRoot;
        std::uint32_t name_offset = 0;
        std::uint32_t name_size = 0;
        std::uint32_t first_child = 0;
        std::uint32_t child_count = 0;
    };
    struct File {
        std::int64_t id = 0;
        std::uint32_t path_offset = 0;
        std::uint32_t path_size = 0;
        std::uint32_t name_offset = 0;
        std::uint32_t name_size = 0;
        std::uint32_t folder = 0;
        std::uint16_t source = 0;
        bool deleted = false;
        // Lost a clash: another node or a folder holds its place.
        bool dropped = false;
    };

    std::uint32_t store(std::string_view bytes);
    std::uint16_t source_number(std::string_view source);
    // The folder of these components below the root, made when missing.
    std::uint32_t folder_at(const std::vector<std::string>& components, std::size_t count);
    std::uint32_t folder_of_directory(std::string_view source, std::string_view directory);
    bool outranks(const File& a, const File& b) const;
    void order_children();
    void make_search_text();

    std::string bytes_;
    std::vector<Folder> folders_;
    std::vector<File> files_;
    std::vector<Node> children_;
    std::vector<std::string> sources_;
    std::vector<std::string> sorted_sources_;
    // Every entry's lower-cased item text, each ended by a NUL, in
    // pre-order; where each begins (and the end), and whose it is.
    QString search_text_;
    std::vector<std::uint32_t> search_starts_;
    std::vector<Node> search_nodes_;

    // While adding: the folders by parent and name, the folder of each
    // (source folder, folder of the relative path), and the last of those.
    std::unordered_map<std::string, std::uint32_t> folder_by_name_;
    std::unordered_map<std::string, std::uint32_t> folder_by_directory_;
    std::string last_directory_key_;
    std::uint32_t last_folder_ = 0;
};

// The catalogue's whole tree, deleted files included.
FileTreeIndex read_file_tree_index(BackupDatabase& db);

}  // namespace kestrova
