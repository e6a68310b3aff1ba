#pragma once

// Retention: removing old versions from a backup root, and the copy files
// that only they named. Which versions may go is retention_rule.h's rule;
// where their copies lie, version_copies.h.
//
// A prune, in this order, so that a kill at any moment leaves no version
// naming a missing copy:
//
//  1. Take the backup root's lock (backup_root_lock.h): never while a
//     backup runs on the root. Finish the journal of a prune cut off
//     earlier.
//  2. Choose the versions to remove and the copy files that no remaining
//     version names.
//  3. In one catalogue transaction: delete the versions, and the
//     source_files and files rows they leave without a version; before it
//     commits, write the prune journal listing those copy files
//     (prune_journal.h), flushed to disk.
//  4. Delete the listed copy files that no version names (the same step
//     that finishes a cut-off journal), then the folders left holding no
//     copy (empty_backup_folders.h), then the journal.
//
// Sessions stay: they are the backup history, and the later files rows
// and failed files refer to them.

#include <spdlog/logger.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/cancel_flag.h"

namespace kestrova {

class BackupDatabase;
class BackupRootLock;

struct PruneOptions {
    // Versions whose session started more than this many days ago may go;
    // none keeps every version (retention off), and the prune does nothing.
    std::optional<std::int64_t> older_than_days;
    // The last version of a deleted file goes by its own age, however long
    // ago the file was deleted (see retention_rule.h).
    bool include_deleted = false;
    // Finds and reports what would go; changes nothing, not even a journal
    // left by a cut-off prune.
    bool dry_run = false;
    std::chrono::system_clock::time_point now = std::chrono::system_clock::now();
    // Looked at before anything is removed; once the catalogue's rows are
    // gone the prune finishes.
    CancelFlag cancel{};
};

// A version that was (or with a dry run would be) removed.
struct PrunedVersion {
    std::int64_t version_id = 0;
    std::string relative_path;
    std::string source_directory;
    std::string backup_date;
    std::string session_started_at;  // UTC, as the catalogue records it
    std::int64_t file_size_bytes = 0;
};

enum class PruneOutcome {
    completed,
    backup_running,  // another run holds the root's lock: nothing was done
    cancelled,       // before anything was removed
    failed,          // see PruneResult::error
};

struct PruneResult {
    PruneOutcome outcome = PruneOutcome::failed;
    // By relative path, source folder and recording.
    std::vector<PrunedVersion> versions;
    // Copy files deleted (would be, with a dry run), and the bytes that
    // frees: a copy with another name (a hard link) frees nothing.
    std::size_t copies_deleted = 0;
    std::uint64_t bytes_freed = 0;
    // Copy files that could not be deleted; the journal keeps them for the
    // next prune or run.
    std::size_t copies_left = 0;
    std::size_t folders_removed = 0;
    std::string error;
};

// Takes the backup root's lock and prunes. `backup_root` is the folder of
// the catalogue `db`. Never throws.
PruneResult prune_backup_root(BackupDatabase& db, const std::filesystem::path& backup_root,
                              const PruneOptions& options, spdlog::logger& logger);

// The same for a caller that holds the root's lock already (a run that
// makes room before it copies). Never throws.
PruneResult prune_with_lock_held(BackupDatabase& db, const BackupRootLock& held,
                                 const std::filesystem::path& backup_root,
                                 const PruneOptions& options, spdlog::logger& logger);

// Finishes the journal of a prune that was cut off, if one lies in the
// root; the caller holds the root's lock (the run calls it at its start).
// False when a journal is there and could not be finished; the reason is
// logged. Never throws.
bool finish_unfinished_prune(BackupDatabase& db, const std::filesystem::path& backup_root,
                             spdlog::logger& logger);

}  // namespace kestrova
