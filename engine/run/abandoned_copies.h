#pragma once

// Clearing up copies that never became whole: a copy under way when the
// process died, or one given up as stalled whose thread never ended, leaves
// its temporary file beside the copy it was to become. Nothing records it,
// and nothing else would ever remove it.
//
// The catalogue lives in the backup root, which may be a shared folder, so
// its folder texts are outside input: only folders that resolve to a place
// below the backup root are ever cleared.

#include <spdlog/logger.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace kestrova {

class BackupDatabase;
class StoredFolders;

// True when `folder`, links resolved, lies strictly below `backup_root`
// (itself resolved).
bool lies_below_backup_root(const std::filesystem::path& folder,
                            const std::filesystem::path& backup_root);

// True when some version's stored copy is `file`: its copy folder, under
// any path the root had, is one of the file's ancestors and its relative
// path the rest.
bool is_recorded_copy(BackupDatabase& db, const StoredFolders& folders,
                      const std::filesystem::path& file);

// Removes every temporary copy file (and case probe, name_case.h) below
// `dated_folder` that no recorded version points to (a source file may itself bear such a name, and
// its recorded copy stays; a version recorded under an earlier path of the root counts, see
// stored_folders.h). A folder that is not below the backup root is left alone with a warning.
// Answers how many were removed; a file that cannot be removed is reported and left.
std::size_t remove_abandoned_copies(BackupDatabase& db, const std::filesystem::path& dated_folder,
                                    const StoredFolders& folders, spdlog::logger& logger);

// Removes the temporary files of copies to the given relative paths below
// `copy_folder` (a source copy folder) that no recorded version points to:
// the leftovers of copies given up as stalled. The same rules as above.
std::size_t remove_stalled_copies(BackupDatabase& db, const std::filesystem::path& copy_folder,
                                  const std::vector<std::string>& relative_paths,
                                  const StoredFolders& folders, spdlog::logger& logger);

}  // namespace kestrova
