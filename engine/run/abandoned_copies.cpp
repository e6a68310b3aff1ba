#include "engine/run/abandoned_copies.h"

#include <algorithm>
#include <string>
#include <system_error>
#include <vector>

#include "engine/catalogue/database.h"
#include "engine/copy/stall_guarded_copy.h"
#include "engine/run/name_case.h"
#include "engine/run/stored_folders.h"
#include "platform/file_system.h"
#include "platform/path_text.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;

bool checked_below_backup_root(const fs::path& folder, const fs::path& backup_root,
                               spdlog::logger& logger) {
    if (lies_below_backup_root(folder, backup_root)) {
        return true;
    }
    logger.warn("Skipped the clean-up of {}: it is not below the backup root {}",
                platform::path_to_utf8(folder), platform::path_to_utf8(backup_root));
    return false;
}

std::size_t remove_unrecorded(BackupDatabase& db, const StoredFolders& folders,
                              const std::vector<fs::path>& candidates, spdlog::logger& logger) {
    std::size_t removed = 0;
    for (const fs::path& candidate : candidates) {
        if (is_recorded_copy(db, folders, candidate)) {
            continue;
        }
        std::error_code remove_error;
        if (fs::remove(candidate, remove_error)) {
            ++removed;
        } else if (remove_error) {
            logger.warn("Cannot remove unfinished copy {}: {}", platform::path_to_utf8(candidate),
                        remove_error.message());
        }
    }
    return removed;
}

bool is_plain_file(const fs::directory_entry& entry) {
    std::error_code error;
    // is_regular_file() follows links, so a link to a regular file must be ruled out separately.
    return entry.is_regular_file(error) && !entry.is_symlink(error);
}

}  // namespace

bool is_recorded_copy(BackupDatabase& db, const StoredFolders& folders, const fs::path& file) {
    fs::path folder = file.parent_path();
    fs::path relative = file.filename();
    while (!folder.empty()) {
        for (const std::string& text : folders.stored_texts(folder)) {
            if (db.is_recorded_copy(text, platform::path_to_utf8(relative))) {
                return true;
            }
        }
        if (!folder.has_relative_path()) {
            break;
        }
        relative = folder.filename() / relative;
        folder = folder.parent_path();
    }
    return false;
}

bool lies_below_backup_root(const fs::path& folder, const fs::path& backup_root) {
    const fs::path resolved = platform::resolved_absolute(folder);
    // Compares whole components, not characters, so "/backup2" does not pass as lying below
    // "/backup". Only the folder is resolved here; backup_root must already be.
    const auto [root_end, folder_at] =
        std::mismatch(backup_root.begin(), backup_root.end(), resolved.begin(), resolved.end());
    // Every component of the root matched, and at least one more follows
    // (an empty last component of a root with a trailing separator aside).
    if (root_end != backup_root.end() && !root_end->empty()) {
        return false;
    }
    // The root itself leaves nothing after the match and is refused. With root "/b/", the folder
    // "/b/x" mismatches at the root's empty last component, and "x" remains as the real part that
    // is needed.
    return std::any_of(folder_at, resolved.end(), [](const fs::path& part) {
        return !part.empty() && part != "." && part != "..";
    });
}

std::size_t remove_abandoned_copies(BackupDatabase& db, const fs::path& dated_folder,
                                    const StoredFolders& folders, spdlog::logger& logger) {
    if (!checked_below_backup_root(dated_folder, folders.backup_root(), logger)) {
        return 0;
    }
    std::vector<fs::path> candidates;
    std::error_code error;
    fs::recursive_directory_iterator walk(dated_folder,
                                          fs::directory_options::skip_permission_denied, error);
    for (const fs::recursive_directory_iterator end; !error && walk != end; walk.increment(error)) {
        const fs::directory_entry& entry = *walk;
        // The case probe of the copy folder is left behind too when the run
        // dies between making and removing it.
        const std::string name = platform::path_to_utf8(entry.path().filename());
        if (is_plain_file(entry) && (is_temporary_copy_name(name) || is_case_probe_name(name))) {
            candidates.push_back(entry.path());
        }
    }
    return remove_unrecorded(db, folders, candidates, logger);
}

std::size_t remove_stalled_copies(BackupDatabase& db, const fs::path& copy_folder,
                                  const std::vector<std::string>& relative_paths,
                                  const StoredFolders& folders, spdlog::logger& logger) {
    std::vector<fs::path> candidates;
    for (const std::string& relative_path : relative_paths) {
        // The relative path is catalogue text too: it must not lead out.
        const fs::path destination = copy_folder / platform::path_from_utf8(relative_path);
        if (!checked_below_backup_root(destination.parent_path(), folders.backup_root(), logger)) {
            continue;
        }
        const std::string name = platform::path_to_utf8(destination.filename());
        std::error_code error;
        fs::directory_iterator listing(destination.parent_path(), error);
        for (const fs::directory_iterator end; !error && listing != end; listing.increment(error)) {
            if (is_plain_file(*listing) &&
                is_temporary_copy_of(platform::path_to_utf8(listing->path().filename()), name)) {
                candidates.push_back(listing->path());
            }
        }
    }
    // A folder listed for two of its files names its leftovers twice.
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    return remove_unrecorded(db, folders, candidates, logger);
}

}  // namespace kestrova
