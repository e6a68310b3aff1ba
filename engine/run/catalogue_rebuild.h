#pragma once

// Rebuilding a lost or damaged catalogue from the backup folders (see
// rebuild_plan.h for what is read back and how): one session per session
// marker, one version per stored copy with its digest computed from the
// copy and its size and modification time read from it, the newest version
// of each file and source folder current. Deletions are not guessed: the
// next run finds the real ones.
//
// Only a catalogue that is missing, empty or damaged beside dated folders
// is rebuilt; a sound one, and a root without dated folders (an unplugged
// drive's mount point), never are. The new catalogue is written beside the
// old one and takes its place when complete; the old file (with its
// journal) is kept under a new name, never deleted. The catalogue keeps its
// identity where the old file still tells it. The rebuild holds the backup
// root's lock throughout.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/cancel_flag.h"
#include "engine/catalogue/catalogue_probe.h"
#include "engine/run/task_progress.h"

namespace kestrova {

// The name the old catalogue is kept under: "kestrova.db.before-rebuild-"
// and the time in UTC, "YYYYMMDD-HHMMSSZ".
inline constexpr std::string_view kKeptCatalogueInfix = ".before-rebuild-";

enum class RebuildOutcome {
    rebuilt,
    catalogue_sound,   // nothing to do; nothing was changed
    no_dated_folders,  // no backup here (a drive not connected?); nothing was changed
    backup_running,    // a backup run holds the root's lock
    cannot_lock,       // see `error`
    cancelled,         // nothing was changed
};

struct RebuildReport {
    RebuildOutcome outcome = RebuildOutcome::rebuilt;
    std::string error;
    CatalogueState found = CatalogueState::missing;  // the old catalogue's state
    std::string problem;                             // what was wrong with it
    std::size_t sessions = 0;
    std::size_t sessions_without_marker = 0;
    std::size_t files = 0;
    std::size_t versions = 0;
    std::size_t versions_without_digest = 0;  // copies that could not be read
    std::uint64_t bytes_read = 0;
    std::optional<std::filesystem::path> kept_catalogue;  // where the old file went
    bool identity_kept = false;  // false: a new identity, which the application asks about
    std::string catalogue_id;
    std::vector<std::string> notes;  // the guesses made, as logged
};

// The outcome and the counts in a few lines for the user.
std::vector<std::string> report_lines(const RebuildReport& report);

struct RebuildOptions {
    CancelFlag cancel{};  // looked at between copies and inside large ones
    TaskProgressCallback progress;
    std::size_t threads = 2;  // copies digested at once
};

// Rebuilds the catalogue of `backup_root` where it is lost. Errors of the
// file system or SQLite while writing the new catalogue reach the caller
// as exceptions; the old catalogue is then still in its place.
RebuildReport rebuild_catalogue(const std::filesystem::path& backup_root,
                                const RebuildOptions& options);

}  // namespace kestrova
