#pragma once

// The dated folders of a backup root: one per day of backups, named
// "YYYY-MM-DD". A root that holds them holds a backup, whatever state its
// catalogue is in.

#include <filesystem>
#include <string_view>

namespace kestrova {

// A folder name like a backup day, "YYYY-MM-DD".
bool is_dated_folder_name(std::string_view name);

// True when `root` holds at least one folder with a dated name.
bool holds_dated_folders(const std::filesystem::path& root);

}  // namespace kestrova
