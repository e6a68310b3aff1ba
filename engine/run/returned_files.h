#pragma once

// A file that a run finds back after its deletion is taken as it was only
// when its bytes are those of its last version: size and time alone are weak
// evidence for a file that went away (an archive unpacked again keeps its
// times), and the run records a version of its own for it.

#include <spdlog/logger.h>

#include <filesystem>
#include <string>

#include "engine/copy/content_digest.h"
#include "engine/run/backup_classifier.h"
#include "engine/scan/scan_map.h"

namespace kestrova {

class BackupDatabase;

// Digests each file of `classes.returned_versions` that the source folder
// holds deleted and compares it with its last version's digest: a file
// whose bytes differ, or cannot be told (no digest, unreadable), moves from
// the unchanged files to the modified ones, in scan order, and is copied.
void confirm_returned_files(BackupDatabase& db, const ScanMap& scan,
                            const std::filesystem::path& source_dir,
                            const std::string& source_directory, const DigestLimits& limits,
                            spdlog::logger& log, Classification& classes);

}  // namespace kestrova
