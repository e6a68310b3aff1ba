#pragma once

// Restoring a whole folder of one source folder as it was at a moment: for
// every file below it, the newest version recorded at or before the moment
// (a version counts from its session's start), leaving out the files that
// a run found deleted before it. Files are restored one by one as a single
// restore does (below the target at their relative path, checked against
// their digest, with their times); folders are made as they are needed and
// nothing in the target is ever deleted. A file that fails does not stop
// the others.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/cancel_flag.h"
#include "engine/run/task_progress.h"

namespace kestrova {

class BackupDatabase;
class BackupEngine;

// One file of the folder and the version it is restored from.
struct ChosenVersion {
    std::int64_t file_id = 0;
    std::int64_t version_id = 0;
    std::string relative_path;
    std::int64_t file_size_bytes = 0;
};

// The file below `relative_folder` ("" or "." for the whole source folder)
// of `source_directory` (as recorded) as they were at `at_epoch_seconds`,
// by relative path. A folder that leads outside the source folder (".."
// or an absolute path) has no files.
std::vector<ChosenVersion> versions_as_of(BackupDatabase& db, const std::string& source_directory,
                                          const std::string& relative_folder,
                                          std::int64_t at_epoch_seconds);

// The chosen files that already exist below `target_dir` (what a restore
// there replaces only when asked), as relative paths.
std::vector<std::string> existing_in_target(const std::vector<ChosenVersion>& chosen,
                                            const std::filesystem::path& target_dir);

struct FolderRestoreFailure {
    std::string relative_path;
    std::string reason;
};

struct FolderRestoreReport {
    std::uint64_t chosen = 0;  // files the folder held at the moment
    std::vector<std::string> restored;
    std::vector<std::string> skipped;  // already in the target, not replaced
    std::vector<FolderRestoreFailure> failed;
    std::uint64_t bytes_restored = 0;
    bool cancelled = false;
};

// "Restored 12 of 14 files (3.20 MB); 1 skipped (already there), 1 failed".
std::string summary_text(const FolderRestoreReport& report);

struct FolderRestoreOptions {
    bool overwrite = false;  // replace files that exist in the target
    CancelFlag cancel{};     // looked at between files
    TaskProgressCallback progress;
};

// Restores `chosen` below `target_dir` through the engine's restore.
FolderRestoreReport restore_versions(BackupEngine& engine, const std::vector<ChosenVersion>& chosen,
                                     const std::filesystem::path& target_dir,
                                     const FolderRestoreOptions& options);

}  // namespace kestrova
