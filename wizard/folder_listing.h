#pragma once

// The folders the selection tree shows: the visible subfolders of a folder
// (links to folders count; names beginning with "." or "$" are hidden),
// sorted by their lower-cased names. Names are bytes: each keeps its raw
// name for every later listing, and a text decoded for display.

#include <QString>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova {

struct VisibleFolder {
    std::filesystem::path path;  // the parent's path joined with the raw name
    QString name;                // the name as shown
};

// False for names beginning with "." or "$".
bool is_visible_folder_name(std::string_view name);

// The visible subfolders of `folder`, in the order of their lower-cased
// names. A folder that cannot be listed has none.
std::vector<VisibleFolder> list_visible_subfolders(const std::filesystem::path& folder);

// True when `folder` has at least one visible subfolder; the listing stops
// at the first.
bool has_visible_subfolder(const std::filesystem::path& folder);

// True when `path` lies below `folder` (by whole names; not the folder
// itself).
bool lies_below(const std::filesystem::path& path, const std::filesystem::path& folder);

// A path as text for display and for the stored folder list.
QString folder_path_text(const std::filesystem::path& path);

}  // namespace kestrova
