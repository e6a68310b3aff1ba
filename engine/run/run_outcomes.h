#pragma once

// How a backup run and a restore ended, for the front ends that tell the
// user. Free of other engine headers, so code that includes Qt can use it.

#include <string>
#include <string_view>

namespace kestrova {

enum class RunResult {
    not_started,                  // refused: the lock, the source folder or the drive
    completed,                    // reached its end with every file backed up
    completed_with_failed_files,  // reached its end; some files or folders were not backed up
    failed,                       // stopped by an error; its session is marked failed
    cancelled,                    // stopped by its cancel flag; its session (if any) is failed
};

// True when the run reached its end, failed files or not.
constexpr bool run_reached_its_end(RunResult result) {
    return result == RunResult::completed || result == RunResult::completed_with_failed_files;
}

enum class RestoreOutcome {
    restored,
    failed,        // not found, refused or not copied; the log says why
    damaged_copy,  // the stored bytes do not match the catalogue's digest
};

// What the front ends say about a damaged stored copy; `file` as they show
// the file.
inline std::string damaged_copy_message(std::string_view file) {
    return "The stored copy of " + std::string(file) +
           " is damaged (its digest does not match the catalogue)";
}

}  // namespace kestrova
