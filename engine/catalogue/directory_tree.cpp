#include "engine/catalogue/directory_tree.h"

#include <filesystem>
#include <string_view>
#include <tuple>

#include "platform/path_text.h"

namespace kestrova {

namespace {

void append_components(std::vector<std::string>& components, std::string_view text) {
    const std::string_view separators = platform::path_separators();
    std::size_t start = 0;
    while (start <= text.size()) {
        const auto end = text.find_first_of(separators, start);
        const auto piece =
            text.substr(start, end == std::string_view::npos ? text.npos : end - start);
        if (!piece.empty() && piece != ".") {
            components.emplace_back(piece);
        }
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
}

bool outranks(const FileNode& candidate, const FileNode& existing) {
    return std::tie(candidate.id, candidate.source_directory) >
           std::tie(existing.id, existing.source_directory);
}

}  // namespace

std::vector<std::string> full_path_components(const std::string& source_directory,
                                              const std::string& relative_path) {
    std::vector<std::string> components;
    const auto source = platform::path_from_utf8(source_directory);
    const auto anchor = platform::path_to_utf8(source.root_name()) +
                        platform::path_to_utf8(source.root_directory());
    if (!anchor.empty()) {
        components.push_back(anchor);
    }
    append_components(components, platform::path_to_utf8(source.relative_path()));
    append_components(components, relative_path);
    return components;
}

void add_to_directory_tree(DirectoryTree& tree, const FileNode& node) {
    const auto components = full_path_components(node.source_directory, node.relative_path);
    if (components.empty()) {
        return;
    }
    auto* level = &tree;
    // Stops before the last component: for "/", "home", "a.txt" it walks "/" and "home".
    for (std::size_t i = 0; i + 1 < components.size(); ++i) {
        auto& folder = (*level)[components[i]];
        folder.file.reset();  // a folder wins over a file of the same name
        level = &folder.children;
    }
    auto& leaf = (*level)[components.back()];
    // Anything below this name proves it is a folder, whichever pair came first.
    if (!leaf.children.empty()) {
        return;  // a folder of this name exists: it wins
    }
    // On a complete tie the node already stored stays.
    if (!leaf.file || outranks(node, *leaf.file)) {
        leaf.file = node;
        leaf.file->is_file = true;
    }
}

}  // namespace kestrova
