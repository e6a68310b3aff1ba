#include "tabs/folder_in_source.h"

#include <algorithm>

#include "engine/catalogue/directory_tree.h"
#include "platform/path_text.h"

namespace kestrova {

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
