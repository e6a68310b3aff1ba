#include "engine/run/empty_backup_folders.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>

#include "engine/catalogue/database.h"
#include "engine/catalogue/dated_folders.h"
#include "engine/run/abandoned_copies.h"
#include "engine/run/session_marker.h"
#include "engine/run/stored_folders.h"
#include "platform/path_text.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;

// Far more than any marker holds; a larger file is something else.
constexpr std::uintmax_t kLargestMarker = 64 * 1024;

// root/YYYY-MM-DD when `path` is that folder or lies below it.
std::optional<fs::path> dated_folder_of(const fs::path& path, const fs::path& root) {
    const fs::path below = path.lexically_relative(root);
    if (below.empty() || !is_dated_folder_name(platform::path_to_utf8(*below.begin()))) {
        return std::nullopt;
    }
    return root / *below.begin();
}

bool is_removable_marker(BackupDatabase& db, const StoredFolders& folders, const fs::path& file) {
    const std::string name = platform::path_to_utf8(file.filename());
    if (!name.starts_with(kSessionMarkerPrefix) || name.size() == kSessionMarkerPrefix.size() ||
        !std::all_of(name.begin() + static_cast<std::ptrdiff_t>(kSessionMarkerPrefix.size()),
                     name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    std::error_code error;
    const auto size = fs::file_size(file, error);
    if (error || size > kLargestMarker) {
        return false;
    }
    std::ifstream stream(file, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(stream),
                           std::istreambuf_iterator<char>()};
    // A source file may bear a marker's name; its copy is named by a version.
    // A marker whose session still holds versions elsewhere (kept copies of
    // the day, copies put apart) is what tells a rebuild whose they are.
    const auto marker = stream ? parse_session_marker(text) : std::nullopt;
    return marker && !is_recorded_copy(db, folders, file) &&
           !db.session_holds_versions(marker->session_id);
}

// What a folder without copies holds: its markers, and its folders (itself
// among them) with the deepest first.
struct FolderContent {
    std::vector<fs::path> markers;
    std::vector<fs::path> folders;
};

bool holds_no_copy(BackupDatabase& db, const StoredFolders& folders, const fs::path& folder,
                   FolderContent& content) {
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        std::error_code status_error;
        const fs::file_status status = entry->symlink_status(status_error);
        if (status_error) {
            return false;
        }
        if (fs::is_directory(status)) {
            if (!holds_no_copy(db, folders, entry->path(), content)) {
                return false;
            }
        } else if (fs::is_regular_file(status) && is_removable_marker(db, folders, entry->path())) {
            content.markers.push_back(entry->path());
        } else {
            return false;
        }
    }
    if (error) {
        return false;
    }
    content.folders.push_back(folder);
    return true;
}

// Removes `folder` with all it holds when it holds no copy; answers how
// many folders went.
std::size_t remove_if_without_copy(BackupDatabase& db, const StoredFolders& folders,
                                   const fs::path& folder, spdlog::logger& logger) {
    FolderContent content;
    std::error_code error;
    if (!fs::is_directory(fs::symlink_status(folder, error)) ||
        !lies_below_backup_root(folder, folders.backup_root()) ||
        !holds_no_copy(db, folders, folder, content)) {
        return 0;
    }
    for (const fs::path& marker : content.markers) {
        if (!fs::remove(marker, error) && error) {
            logger.warn("Cannot remove the session marker {}: {}", platform::path_to_utf8(marker),
                        error.message());
            return 0;
        }
    }
    std::size_t removed = 0;
    for (const fs::path& empty : content.folders) {
        // Not recursive: a folder that is not empty after all stays.
        if (!fs::remove(empty, error) && error) {
            logger.warn("Cannot remove the empty backup folder {}: {}",
                        platform::path_to_utf8(empty), error.message());
            return removed;
        }
        logger.debug("Removed the empty backup folder {}", platform::path_to_utf8(empty));
        ++removed;
    }
    return removed;
}

}  // namespace

std::size_t remove_emptied_folders(BackupDatabase& db, const StoredFolders& folders,
                                   const std::vector<fs::path>& emptied, spdlog::logger& logger) {
    std::vector<fs::path> deepest_first = emptied;
    std::sort(deepest_first.begin(), deepest_first.end());
    deepest_first.erase(std::unique(deepest_first.begin(), deepest_first.end()),
                        deepest_first.end());
    std::stable_sort(
        deepest_first.begin(), deepest_first.end(), [](const fs::path& a, const fs::path& b) {
            return std::distance(a.begin(), a.end()) > std::distance(b.begin(), b.end());
        });
    std::size_t removed = 0;
    for (const fs::path& folder : deepest_first) {
        const auto dated = dated_folder_of(folder, folders.backup_root());
        if (!dated) {
            continue;
        }
        for (fs::path at = folder;; at = at.parent_path()) {
            std::error_code error;
            // Gone already: removed on the way up from a deeper folder.
            if (fs::exists(fs::symlink_status(at, error))) {
                const std::size_t went = remove_if_without_copy(db, folders, at, logger);
                if (went == 0) {
                    break;
                }
                removed += went;
            }
            if (at == *dated || !at.has_relative_path()) {
                break;
            }
        }
    }
    return removed;
}

std::size_t remove_empty_dated_folders(BackupDatabase& db, const StoredFolders& folders,
                                       const std::vector<fs::path>& dated_folders,
                                       spdlog::logger& logger) {
    std::size_t removed = 0;
    for (const fs::path& folder : dated_folders) {
        if (dated_folder_of(folder, folders.backup_root()) == folder) {
            removed += remove_if_without_copy(db, folders, folder, logger);
        }
    }
    return removed;
}

}  // namespace kestrova
