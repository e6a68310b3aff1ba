#pragma once

// The run's built-in copy: each new or modified file is copied into the
// source copy folder with the stall-guarded copy, with a progress line
// after every file copied, in the order of the request, and the bytes
// copied so far for the run's byte progress (engine/copy/byte_progress.h).

#include <spdlog/logger.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/catalogue/database_records.h"
#include "engine/copy/copy_crew.h"
#include "engine/run/backup_run_options.h"

namespace kestrova {

// The failed-file error of a copy that stalled; a copy that failed records
// the reason instead ("Cannot read: ..." or "Cannot copy: ...").
inline constexpr std::string_view kCopyStalledError = "Copy stalled";

struct BuiltinCopyRequest {
    std::filesystem::path source_folder;
    std::filesystem::path copy_folder;        // the source copy folder of the run
    std::vector<std::string> relative_paths;  // each once
    // The scanned size of each file, in the same order; without them (or
    // without a byte progress callback) no byte counts are handed on.
    std::vector<std::uint64_t> file_sizes;
    // Files whose copy cannot go to its usual place below `copy_folder`
    // (another copy lies there) and goes below a folder of its own.
    CopyFolderOverrides copy_folder_overrides;
    // Where missing folders of the copies may be made below (it must
    // exist); empty: below `copy_folder`.
    std::filesystem::path folders_made_below;
    // (relative path text, percent) during each file's copy; may be empty.
    std::function<void(const std::string&, int)> file_progress;
    // Called after each file copied, with its relative path text and copy.
    std::function<void(const std::string&, const std::filesystem::path&)> on_copied;
};

// Where the request puts the copy of `relative_path`.
std::filesystem::path copy_destination(const BuiltinCopyRequest& request,
                                       const std::string& relative_path);

struct BuiltinCopyOutcome {
    // The files that could not be copied, in the order they failed.
    std::vector<FailedFileEntry> failed;
    // The run's cancel flag was raised: the copy stopped at once.
    bool cancelled = false;
    // With `cancelled`: the files whose copies were under way and given up.
    // Their threads remove their temporary files as they stop; one stuck
    // in a read or write may leave its file for the caller to remove.
    std::vector<std::string> unfinished;
};

// Copies every file of the request, logging on `logger`, until the copy is
// done or `options.cancel` is raised; a file whose copy was under way then
// is neither copied nor failed.
BuiltinCopyOutcome run_builtin_copy(const BuiltinCopyRequest& request,
                                    const BackupRunOptions& options, spdlog::logger& logger);

}  // namespace kestrova
