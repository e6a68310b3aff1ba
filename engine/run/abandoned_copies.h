#pragma once

// Clearing up after a run that was cut off: a copy under way when the
// process died leaves its temporary file beside the copy it was to become.
// Nothing records it and nothing would ever remove it.

#include <spdlog/logger.h>

#include <cstddef>
#include <filesystem>

namespace kestrova {

class BackupDatabase;

// Removes the temporary copy files below `dated_folder` that no recorded
// version points to (a file of the source may itself bear such a name, and
// its recorded copy stays). Answers how many were removed; a file that
// cannot be removed is reported on `logger` and left.
std::size_t remove_abandoned_copies(BackupDatabase& db, const std::filesystem::path& dated_folder,
                                    spdlog::logger& logger);

}  // namespace kestrova
