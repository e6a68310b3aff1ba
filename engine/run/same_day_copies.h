#pragma once

// Keeping the day's earlier copies. With R the backup root, D the day, S
// the source folder's path below the dated folder and F a file's relative
// path: every run of one day copies into the same source copy folder
// R/D/S, so a file copied again later that day lands on R/D/S/F, the copy
// that the day's earlier version names. Before a run writes there, that
// copy gets a name of its own,
//
//   R/D/.kestrova-versions/session-<id>/S/F
//
// (<id>: the session that recorded the earlier version), and the earlier
// versions are moved there in the catalogue. The new copy then lands at
// R/D/S/F as always.
//
// The order makes a kill at any moment harmless: the new name is made (a
// hard link, or where the file system has none a copy with the same
// modification time) and flushed to disk; then the versions move in one
// transaction; only then may the run write R/D/S/F. Until the move commits
// the versions still name R/D/S/F, which still holds their copy; a name
// made whose versions never moved is an unused extra name, which the next
// run takes up again.

#include <spdlog/logger.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/catalogue/database_records.h"
#include "engine/run/backup_run_options.h"

namespace kestrova {

class BackupDatabase;
class StoredFolders;

// The folder below the dated folder that holds the kept copies.
inline constexpr std::string_view kKeptCopiesFolder = ".kestrova-versions";

// The failed-file error of a file left uncopied because the day's earlier
// copy of it could not be kept.
inline constexpr std::string_view kEarlierCopyNotKeptError = "Earlier copy not kept";

// R/D/.kestrova-versions/session-<id>/S.
std::filesystem::path kept_copy_folder(const std::filesystem::path& dated_folder,
                                       std::int64_t session_id,
                                       const std::filesystem::path& source_path);

struct SameDayCopiesRequest {
    std::filesystem::path dated_folder;           // R/D
    std::filesystem::path source_path;            // S, relative
    std::span<const std::string> relative_paths;  // files about to be copied that have versions
    // The earlier paths of the root, under which versions may name R/D/S.
    const StoredFolders* stored_folders = nullptr;
    // Whether a version of any source folder names the copy at `path_below`
    // (relative to R/D, so S/F): nested source folders name one copy in two
    // ways, and a copy that another source folder's version names is never
    // taken for a name that a cut-off run left over.
    std::function<bool(const std::string& path_below)> is_named;
};

struct KeptCopies {
    std::size_t kept = 0;  // earlier copies given a name of their own
    // The files whose R/D/S/F was their own earlier copy, now kept apart:
    // their new copy may be written there.
    std::unordered_set<std::string> kept_paths;
    // Files whose earlier copy could not be kept: the run must not write
    // their copy.
    std::vector<FailedFileEntry> not_kept;
    // True when some R/D/S/F could not be parted from the file of its kept
    // copy: a copy written in place there would change the kept copy.
    bool shared_names_left = false;
};

// Keeps the earlier copy of each file of the request that a version of the
// day names, then drops the name R/D/S/F of every copy that shares its file
// with a kept copy, so that whatever writes R/D/S/F next writes a new file.
// Costs one status read per file, and a catalogue look-up only for the
// copies that exist. Catalogue errors and a failed flush reach the caller.
KeptCopies keep_earlier_copies_of_the_day(BackupDatabase& db, const SameDayCopiesRequest& request,
                                          const BackupRunOptions& options, spdlog::logger& logger);

}  // namespace kestrova
