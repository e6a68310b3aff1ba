#include "tabs/file_tree_index.h"

#include <algorithm>
#include <cstring>
#include <tuple>

#include "engine/catalogue/database.h"
#include "engine/catalogue/directory_tree.h"
#include "platform/path_text.h"
#include "tabs/file_tree_items.h"

namespace kestrova {
namespace {

std::uint32_t folder_index(FileTreeIndex::Node node) {
    return FileTreeIndex::folder_number(node);
}

FileTreeIndex::Node folder_node(std::uint32_t index) {
    return index | FileTreeIndex::kFolderMark;
}

}  // namespace

FileTreeIndex::FileTreeIndex() {
    folders_.emplace_back();
}

std::uint32_t FileTreeIndex::store(std::string_view bytes) {
    const auto offset = static_cast<std::uint32_t>(bytes_.size());
    bytes_.append(bytes);
    return offset;
}

std::uint16_t FileTreeIndex::source_number(std::string_view source) {
    // A catalogue holds a few source folders; the last one is the likely one.
    for (std::size_t i = sources_.size(); i-- > 0;) {
        if (sources_[i] == source) {
            return static_cast<std::uint16_t>(i);
        }
    }
    sources_.emplace_back(source);
    return static_cast<std::uint16_t>(sources_.size() - 1);
}

std::uint32_t FileTreeIndex::folder_at(const std::vector<std::string>& components,
                                       std::size_t count) {
    std::uint32_t folder = 0;
    std::string key;
    for (std::size_t i = 0; i < count; ++i) {
        key.assign(reinterpret_cast<const char*>(&folder), sizeof folder);
        key += components[i];
        const auto [found, inserted] =
            folder_by_name_.try_emplace(key, static_cast<std::uint32_t>(folders_.size()));
        if (inserted) {
            Folder made;
            made.parent = folder_node(folder);
            made.name_offset = store(components[i]);
            made.name_size = static_cast<std::uint32_t>(components[i].size());
            folders_.push_back(made);
        }
        folder = found->second;
    }
    return folder;
}

std::uint32_t FileTreeIndex::folder_of_directory(std::string_view source,
                                                 std::string_view directory) {
    // The files of one folder mostly come one after another.
    std::string key(source);
    key += '\0';
    key += directory;
    if (key == last_directory_key_) {
        return last_folder_;
    }
    auto found = folder_by_directory_.find(key);
    if (found == folder_by_directory_.end()) {
        const auto components = full_path_components(std::string(source), std::string(directory));
        found = folder_by_directory_.emplace(key, folder_at(components, components.size())).first;
    }
    last_directory_key_ = std::move(key);
    last_folder_ = found->second;
    return last_folder_;
}

void FileTreeIndex::add(const FileNodeRow& row) {
    File file;
    file.id = row.id;
    file.deleted = row.is_deleted;
    file.source = source_number(row.source_directory);
    file.path_offset = store(row.relative_path);
    file.path_size = static_cast<std::uint32_t>(row.relative_path.size());
    const std::string_view path = row.relative_path;
    const auto split = path.find_last_of(platform::path_separators());
    const std::string_view name = split == path.npos ? path : path.substr(split + 1);
    if (!name.empty() && name != ".") {
        file.folder = folder_of_directory(
            row.source_directory, split == path.npos ? std::string_view() : path.substr(0, split));
        file.name_offset = file.path_offset + static_cast<std::uint32_t>(path.size() - name.size());
        file.name_size = static_cast<std::uint32_t>(name.size());
    } else {
        // A path that ends in a separator or ".": its last real component
        // names the file.
        const auto components =
            full_path_components(std::string(row.source_directory), std::string(path));
        if (components.empty()) {
            return;
        }
        file.folder = folder_at(components, components.size() - 1);
        file.name_offset = store(components.back());
        file.name_size = static_cast<std::uint32_t>(components.back().size());
    }
    files_.push_back(file);
}

bool FileTreeIndex::outranks(const File& a, const File& b) const {
    return std::tie(a.id, sources_[a.source]) > std::tie(b.id, sources_[b.source]);
}

void FileTreeIndex::finish() {
    folder_by_name_ = {};
    folder_by_directory_ = {};
    last_directory_key_ = {};
    std::vector<std::string> sorted = sources_;
    std::sort(sorted.begin(), sorted.end());
    sorted_sources_ = std::move(sorted);
    order_children();
    make_search_text();
}

void FileTreeIndex::order_children() {
    // Each folder's entries in one range: counted, then placed.
    std::vector<std::uint32_t> counts(folders_.size() + 1, 0);
    for (std::size_t i = 1; i < folders_.size(); ++i) {
        ++counts[folder_index(folders_[i].parent)];
    }
    for (const File& file : files_) {
        ++counts[file.folder];
    }
    std::uint32_t start = 0;
    for (std::size_t i = 0; i < folders_.size(); ++i) {
        folders_[i].first_child = start;
        start += counts[i];
        counts[i] = folders_[i].first_child;
    }
    children_.assign(start, 0);
    for (std::size_t i = 1; i < folders_.size(); ++i) {
        children_[counts[folder_index(folders_[i].parent)]++] =
            folder_node(static_cast<std::uint32_t>(i));
    }
    for (std::size_t i = 0; i < files_.size(); ++i) {
        children_[counts[files_[i].folder]++] = static_cast<Node>(i);
    }

    // By name; at one name a folder first, then the files best first. The
    // first of each name stays.
    const auto before = [this](Node a, Node b) {
        const int by_name = name(a).compare(name(b));
        if (by_name != 0) {
            return by_name < 0;
        }
        if (is_folder(a) != is_folder(b)) {
            return is_folder(a);
        }
        return !is_folder(a) && outranks(files_[a], files_[b]);
    };
    std::uint32_t kept = 0;
    for (Folder& folder : folders_) {
        const auto first = children_.begin() + folder.first_child;
        const auto last = first + static_cast<std::ptrdiff_t>(counts[&folder - folders_.data()] -
                                                              folder.first_child);
        std::sort(first, last, before);
        const std::uint32_t new_first = kept;
        for (auto entry = first; entry != last; ++entry) {
            if (kept > new_first && name(children_[kept - 1]) == name(*entry)) {
                files_[*entry].dropped = true;  // a folder or a better node has the place
                continue;
            }
            children_[kept++] = *entry;
        }
        folder.first_child = new_first;
        folder.child_count = kept - new_first;
    }
    children_.resize(kept);
    children_.shrink_to_fit();
}

void FileTreeIndex::make_search_text() {
    const std::string_view folder_prefix = kFolderTextPrefix;
    const std::string_view file_prefix = kFileTextPrefix;
    const std::string_view deleted_suffix = kDeletedTextSuffix;
    std::string texts;
    texts.reserve(bytes_.size() + files_.size() * (file_prefix.size() + 2));
    search_nodes_.clear();
    search_nodes_.reserve(children_.size());
    std::vector<Node> pending(children(kRoot).rbegin(), children(kRoot).rend());
    while (!pending.empty()) {
        const Node node = pending.back();
        pending.pop_back();
        search_nodes_.push_back(node);
        texts += is_folder(node) ? folder_prefix : file_prefix;
        const std::string_view entry_name = name(node);
        const std::size_t name_start = texts.size();
        texts += entry_name;
        // A NUL ends an entry's text; a catalogue's name never holds one,
        // a damaged one might.
        if (entry_name.find('\0') != entry_name.npos) {
            std::replace(texts.begin() + static_cast<std::ptrdiff_t>(name_start), texts.end(), '\0',
                         '?');
        }
        if (!is_folder(node) && files_[node].deleted) {
            texts += deleted_suffix;
        }
        texts += '\0';
        if (is_folder(node)) {
            const auto inner = children(node);
            pending.insert(pending.end(), inner.rbegin(), inner.rend());
        }
    }
    // Lower-cased as one text: the same as each entry's text on its own.
    search_text_ = QString::fromUtf8(texts.data(), static_cast<qsizetype>(texts.size())).toLower();
    texts = {};
    search_starts_.clear();
    search_starts_.reserve(search_nodes_.size() + 1);
    search_starts_.push_back(0);
    const QChar* const begin = search_text_.constData();
    const QChar* const end = begin + search_text_.size();
    for (const QChar* at = begin; (at = std::find(at, end, QChar(u'\0'))) != end; ++at) {
        search_starts_.push_back(static_cast<std::uint32_t>(at - begin + 1));
    }
}

std::span<const FileTreeIndex::Node> FileTreeIndex::children(Node folder) const {
    if (!is_folder(folder)) {
        return {};
    }
    const Folder& record = folders_[folder_index(folder)];
    return {children_.data() + record.first_child, record.child_count};
}

FileTreeIndex::Node FileTreeIndex::parent(Node node) const {
    return is_folder(node) ? folders_[folder_index(node)].parent : folder_node(files_[node].folder);
}

std::string_view FileTreeIndex::name(Node node) const {
    if (is_folder(node)) {
        const Folder& folder = folders_[folder_index(node)];
        return std::string_view(bytes_).substr(folder.name_offset, folder.name_size);
    }
    return std::string_view(bytes_).substr(files_[node].name_offset, files_[node].name_size);
}

bool FileTreeIndex::is_deleted(Node file) const {
    return files_[file].deleted;
}

FileNode FileTreeIndex::file_node(Node file) const {
    const File& record = files_[file];
    FileNode node;
    node.id = record.id;
    node.is_deleted = record.deleted;
    node.relative_path = bytes_.substr(record.path_offset, record.path_size);
    node.source_directory = sources_[record.source];
    return node;
}

std::optional<FileTreeIndex::Node> FileTreeIndex::child_named(Node folder,
                                                              std::string_view wanted) const {
    const auto entries = children(folder);
    const auto found =
        std::lower_bound(entries.begin(), entries.end(), wanted,
                         [this](Node entry, std::string_view text) { return name(entry) < text; });
    if (found == entries.end() || name(*found) != wanted) {
        return std::nullopt;
    }
    return *found;
}

std::vector<std::string> FileTreeIndex::components(Node folder) const {
    std::vector<std::string> result;
    for (Node at = folder; at != kRoot; at = parent(at)) {
        result.emplace_back(name(at));
    }
    std::reverse(result.begin(), result.end());
    return result;
}

std::optional<FileTreeIndex::Node> FileTreeIndex::find_file(
    std::int64_t id, std::string_view source_directory) const {
    for (std::size_t i = 0; i < files_.size(); ++i) {
        const File& file = files_[i];
        if (file.id == id && !file.dropped && sources_[file.source] == source_directory) {
            return static_cast<Node>(i);
        }
    }
    return std::nullopt;
}

std::vector<FileTreeIndex::Node> FileTreeIndex::matches(QStringView lowered_text) const {
    std::vector<Node> found;
    // The NUL ends each entry's text: no entry's text holds one.
    if (lowered_text.isEmpty() || lowered_text.contains(QChar(u'\0'))) {
        return found;
    }
    const QStringView text(search_text_);
    qsizetype from = 0;
    while (from < text.size()) {
        const qsizetype hit = text.indexOf(lowered_text, from);
        if (hit < 0) {
            break;
        }
        const auto entry =
            static_cast<std::size_t>(std::upper_bound(search_starts_.begin(), search_starts_.end(),
                                                      static_cast<std::uint32_t>(hit)) -
                                     search_starts_.begin() - 1);
        found.push_back(search_nodes_[entry]);
        from = search_starts_[entry + 1];
    }
    return found;
}

FileTreeIndex read_file_tree_index(BackupDatabase& db) {
    FileTreeIndex index;
    db.visit_file_nodes(true, [&index](const FileNodeRow& row) { index.add(row); });
    index.finish();
    return index;
}

}  // namespace kestrova
