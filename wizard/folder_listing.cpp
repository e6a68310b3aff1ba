#include "wizard/folder_listing.h"

#include <algorithm>

#include "platform/file_system.h"

namespace kestrova {

bool is_visible_folder_name(std::string_view name) {
    return !name.empty() && name.front() != '.' && name.front() != '$';
}

std::vector<VisibleFolder> list_visible_subfolders(const std::filesystem::path& folder) {
    struct Listed {
        VisibleFolder folder;
        QString key;
        std::string raw;
    };
    std::vector<Listed> listed;
    std::error_code ignored;
    platform::visit_subfolders(
        folder,
        [&](std::string_view name) {
            if (is_visible_folder_name(name)) {
                QString text = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
                QString key = text.toLower();
                listed.push_back({{folder / platform::path_from_utf8(name), std::move(text)},
                                  std::move(key),
                                  std::string(name)});
            }
            return true;
        },
        ignored);
    // Two names that differ only in bytes that do not decode would tie on
    // their texts; their raw bytes keep the order the same on every listing.
    std::sort(listed.begin(), listed.end(), [](const Listed& a, const Listed& b) {
        if (const int order = a.key.compare(b.key); order != 0) {
            return order < 0;
        }
        return a.raw < b.raw;
    });
    std::vector<VisibleFolder> result;
    result.reserve(listed.size());
    for (Listed& entry : listed) {
        result.push_back(std::move(entry.folder));
    }
    return result;
}

bool has_visible_subfolder(const std::filesystem::path& folder) {
    bool found = false;
    std::error_code ignored;
    platform::visit_subfolders(
        folder,
        [&](std::string_view name) {
            // The visit ends at the first visible name, so a later hidden one cannot reset
            // `found`.
            found = is_visible_folder_name(name);
            return !found;
        },
        ignored);
    return found;
}

bool lies_below(const std::filesystem::path& path, const std::filesystem::path& folder) {
    const auto [in_folder, in_path] =
        std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    return in_folder == folder.end() && in_path != path.end();
}

QString folder_path_text(const std::filesystem::path& path) {
    const std::string text = platform::path_to_utf8(path);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace kestrova
