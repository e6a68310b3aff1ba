#pragma once

// What a run learns from its scan beyond the files it kept: the folders it
// could not read, which are failed entries of the run like files that could
// not be copied, and the files known before that the scan left out because a
// rule excludes them now, which are not deleted.

#include <spdlog/logger.h>

#include <string>
#include <string_view>
#include <vector>

#include "engine/catalogue/database_records.h"
#include "engine/scan/scan_map.h"

namespace kestrova {

class BackupEngine;

// The relative path of the source folder itself in a failed entry.
inline constexpr std::string_view kSourceFolderEntry = ".";

// One failed entry for each folder the scan could not list: its relative
// path and "Cannot read folder: " + the system's reason.
std::vector<FailedFileEntry> unreadable_folder_failures(const ScanMap& scan);

// Of `missing` (files known before that the scan did not find), the ones
// still there but excluded now by a rule of `engine` (a name pattern, the
// size limit, an excluded folder, our own temporary files) keep their last
// state: answers the rest, the files that are gone. How many were kept is
// logged on `logger`.
std::vector<std::string> drop_excluded_files(const BackupEngine& engine,
                                             std::vector<std::string> missing, const ScanMap& scan,
                                             spdlog::logger& logger);

}  // namespace kestrova
