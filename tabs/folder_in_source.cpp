#include "tabs/folder_in_source.h"

#include <QTreeWidgetItem>
#include <algorithm>

#include "engine/catalogue/directory_tree.h"
#include "platform/path_text.h"
#include "tabs/file_tree_items.h"

namespace kestrova {
namespace {

// The first file item below `item`, depth first.
const FileNode* first_file_below(const QTreeWidgetItem* item) {
    for (int i = 0; i < item->childCount(); ++i) {
        const QTreeWidgetItem* child = item->child(i);
        if (const FileNode* node = file_node_of(child)) {
            return node;
        }
        if (const FileNode* node = first_file_below(child)) {
            return node;
        }
    }
    return nullptr;
}

std::size_t depth_of(const QTreeWidgetItem* item) {
    std::size_t depth = 0;
    for (; item != nullptr; item = item->parent()) {
        ++depth;
    }
    return depth;
}

}  // namespace

std::optional<std::vector<std::string>> folder_components(const QTreeWidgetItem* item) {
    if (item == nullptr || file_node_of(item) != nullptr) {
        return std::nullopt;
    }
    const FileNode* file = first_file_below(item);
    if (file == nullptr) {
        return std::nullopt;
    }
    std::vector<std::string> components =
        full_path_components(file->source_directory, file->relative_path);
    // The tree holds one item per component, the anchor's at the top.
    const std::size_t depth = depth_of(item);
    if (components.size() <= depth) {
        return std::nullopt;
    }
    components.resize(depth);
    return components;
}

std::vector<FolderInSource> sources_holding(const std::vector<std::string>& components,
                                            const std::vector<std::string>& sources) {
    const char separator = platform::path_separators().front();
    std::vector<std::pair<std::size_t, FolderInSource>> found;
    for (const std::string& source : sources) {
        const std::vector<std::string> source_components = full_path_components(source, {});
        if (source_components.empty() || source_components.size() > components.size() ||
            !std::equal(source_components.begin(), source_components.end(), components.begin())) {
            continue;
        }
        std::string relative;
        for (std::size_t i = source_components.size(); i < components.size(); ++i) {
            if (!relative.empty()) {
                relative += separator;
            }
            relative += components[i];
        }
        found.emplace_back(source_components.size(), FolderInSource{source, relative});
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<FolderInSource> result;
    for (auto& [depth, folder] : found) {
        result.push_back(std::move(folder));
    }
    return result;
}

}  // namespace kestrova
