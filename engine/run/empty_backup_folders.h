#pragma once

// Removing the folders of the backup that hold no copy any more. A folder
// holds no copy when it holds nothing but folders that hold none and
// session markers (session_marker.h) that no version names: a marker
// describes the copies of its folder, and a folder without copies needs
// none. Anything else in it (a copy, a file of any other kind, a link, an
// entry that cannot be read) keeps the folder and every folder above it.
// Only folders below a dated folder of the backup root, and dated folders
// themselves, are ever removed; never the root.

#include <spdlog/logger.h>

#include <cstddef>
#include <filesystem>
#include <vector>

namespace kestrova {

class BackupDatabase;
class StoredFolders;

// For each of `emptied` (folders that lost a copy), removes it and then
// each folder above it up to its dated folder, as long as they hold no
// copy. Answers how many folders went.
std::size_t remove_emptied_folders(BackupDatabase& db, const StoredFolders& folders,
                                   const std::vector<std::filesystem::path>& emptied,
                                   spdlog::logger& logger);

// Removes each of `dated_folders` that holds no copy, with all it holds.
// Answers how many went.
std::size_t remove_empty_dated_folders(BackupDatabase& db, const StoredFolders& folders,
                                       const std::vector<std::filesystem::path>& dated_folders,
                                       spdlog::logger& logger);

}  // namespace kestrova
