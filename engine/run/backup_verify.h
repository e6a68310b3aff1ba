#pragma once

// Verifying a backup: every stored copy of the current versions (or of
// every version) is read and compared with what the catalogue recorded of
// it, its size and its MD5. The check holds the backup root's lock, so it
// never reads copies while a run writes or moves them, and it changes
// nothing: neither the copies nor the catalogue.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/cancel_flag.h"
#include "engine/catalogue/stored_copy_records.h"
#include "engine/run/task_progress.h"

namespace kestrova {

enum class CopyFinding {
    missing,         // no copy where the catalogue says it lies
    size_differs,    // the copy's size is not the recorded one
    digest_differs,  // the copy's bytes are not the recorded ones
    unreadable,      // the copy cannot be read (or lies outside the backup root)
    no_digest,       // a note: nothing recorded to compare the copy with
};

struct VerifyFinding {
    CopyFinding kind = CopyFinding::missing;
    StoredCopy copy;
    std::filesystem::path copy_path;  // where the copy was looked for
    std::int64_t stored_size = 0;     // size_differs: the copy's size
    std::string stored_md5;           // digest_differs: the copy's digest
    std::string error;                // unreadable: why
};

// A finding as one line of text, for a list the user reads and copies.
std::string finding_text(const VerifyFinding& finding);

enum class VerifyOutcome {
    verified,        // every copy was looked at; the counts tell the result
    cancelled,       // stopped by the cancel flag; the counts cover what was done
    backup_running,  // a backup run holds the backup root's lock: nothing was read
    cannot_lock,     // the lock file could not be made; see `error`
    no_catalogue,    // the backup root holds no catalogue
};

struct VerifyReport {
    VerifyOutcome outcome = VerifyOutcome::verified;
    std::string error;
    std::uint64_t copies = 0;  // listed by the catalogue
    std::uint64_t sound = 0;   // size and digest as recorded
    std::uint64_t missing = 0;
    std::uint64_t size_differs = 0;
    std::uint64_t digest_differs = 0;
    std::uint64_t unreadable = 0;
    std::uint64_t without_digest = 0;  // notes, not problems
    std::uint64_t bytes_read = 0;
    std::vector<VerifyFinding> findings;  // problems and notes, in the order checked

    std::uint64_t problems() const { return missing + size_differs + digest_differs + unreadable; }
};

// "N copies: ... sound, ... missing, ..., X read": the counts in one line.
std::string summary_text(const VerifyReport& report);

// What a front end says when the check is over: "All N files verified", or
// how many copies are missing or damaged.
std::string result_text(const VerifyReport& report);

struct VerifyOptions {
    bool all_versions = false;
    CancelFlag cancel{};
    TaskProgressCallback progress;
    // Each finding as soon as it is known, in order, on the calling thread.
    std::function<void(const VerifyFinding&)> on_finding;
    // Copies are read and digested on this many threads.
    std::size_t threads = 2;
};

// Verifies the backup in `backup_root`. Catalogue errors (a damaged
// catalogue, one that cannot be opened) reach the caller as exceptions.
VerifyReport verify_backup(const std::filesystem::path& backup_root, const VerifyOptions& options);

}  // namespace kestrova
