// The walk of a source folder under the exclusion rules, the scan entry of
// one file and the sanitised source path.

#include <algorithm>
#include <exception>
#include <string_view>
#include <utility>

#include "engine/copy/stall_guarded_copy.h"
#include "engine/run/backup_engine.h"
#include "engine/scan/modified_time.h"
#include "platform/file_system.h"
#include "platform/path_text.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;
using platform::EntryType;

// A folder still to walk: its path as walked, its path relative to the walked
// folder as text (the scan map's key prefix) and whether its walked path is
// already its resolved path.
struct PendingFolder {
    fs::path path;  // as walked
    std::string relative;
    bool resolved = false;
};

// The relative path text of an entry of a folder: the folder's own relative
// text, the platform's separator, the entry's name.
std::string child_text(std::string_view folder_relative, std::string_view name) {
    std::string text;
    text.reserve(folder_relative.size() + 1 + name.size());
    text.append(folder_relative);
    if (!text.empty()) {
        text.push_back(static_cast<char>(fs::path::preferred_separator));
    }
    text.append(name);
    return text;
}

// The same into `text`, whose room serves every file of a walk.
std::string_view child_text(std::string& text, std::string_view folder_relative,
                            std::string_view name) {
    text.assign(folder_relative);
    if (!text.empty()) {
        text.push_back(static_cast<char>(fs::path::preferred_separator));
    }
    text.append(name);
    return text;
}

// Steps 1 and 2 of the file test on a name and its size (none when it could
// not be read, which excludes nothing).
bool file_test_excludes(const ExclusionRules& rules, std::optional<std::int64_t> limit_mb,
                        std::string_view name, std::optional<std::int64_t> size) {
    if (size && exceeds_size_limit(*size, limit_mb)) {
        return true;
    }
    return rules.extension_or_name_excludes(name);
}

std::optional<ScanEntry> entry_from_status(const platform::FileStatus& status,
                                           ModifiedTimeFormatter& formatter,
                                           std::error_code& error) {
    std::optional<std::string> modified =
        formatter.format(status.modified_seconds, status.modified_nanoseconds);
    if (!modified) {
        error = std::make_error_code(std::errc::value_too_large);
        return std::nullopt;
    }
    return ScanEntry{status.size, std::move(*modified),
                     exact_modified_ns(status.modified_seconds, status.modified_nanoseconds)};
}

// Whether an entry of a listing is walked as a folder, handled as a file or
// dropped. Links are followed to see what they point to (the folder test then
// drops links to folders); FIFOs, sockets and device files are dropped here:
// a FIFO would block a copy forever and a device such as /dev/zero would fill
// the backup drive.
enum class EntryRole { folder, file, dropped };

EntryRole role_of(const platform::ListedEntry& entry) {
    switch (entry.type) {
        case EntryType::directory:
            return EntryRole::folder;
        case EntryType::regular:
        case EntryType::unknown:  // could not be read: reported when its file is handled
            return EntryRole::file;
        case EntryType::symlink:
            if (entry.status && entry.status->type == EntryType::directory) {
                return EntryRole::folder;
            }
            // A dangling or looping link is reported when its file is handled.
            return !entry.status || entry.status->type == EntryType::regular ? EntryRole::file
                                                                             : EntryRole::dropped;
        case EntryType::other:
            break;
    }
    return EntryRole::dropped;
}

}  // namespace

bool BackupEngine::_should_exclude(const fs::path& name) const {
    return rules_.name_matches(platform::path_to_utf8(name));
}

bool BackupEngine::_should_exclude_file(const fs::path& file_path) const {
    std::optional<std::int64_t> size;
    if (max_file_size_mb_) {
        std::error_code error;
        if (const auto status = platform::file_status(file_path, error)) {
            size = status->size;
        }
    }
    return should_exclude_file_with_size(file_path, size);
}

bool BackupEngine::should_exclude_file_with_size(const fs::path& file_path,
                                                 std::optional<std::int64_t> size) const {
    return file_test_excludes(rules_, max_file_size_mb_,
                              platform::path_to_utf8(file_path.filename()), size);
}

bool BackupEngine::_should_exclude_folder(const fs::path& folder_path) const {
    return should_exclude_folder(folder_path, false);
}

bool BackupEngine::should_exclude_folder(const fs::path& folder_path, bool already_resolved) const {
    const bool excluded =
        already_resolved ? excluded_folders_.contains(folder_path)
                         : excluded_folders_.contains(platform::resolved_absolute(folder_path));
    if (excluded) {
        return true;
    }

    // Made only for a message: most folders pass without one.
    const auto folder_text = [&] { return platform::path_to_utf8(folder_path); };
    std::error_code error;
    if (platform::is_reparse_point(folder_path, error)) {
        logger_->info("Skipping {}: {}", platform::reparse_point_kind(), folder_text());
        return true;
    }
    if (error) {
        logger_->debug("Error checking reparse point for {}: {}", folder_text(), error.message());
    }

    if (is_cloud_folder_name(platform::path_to_utf8(folder_path.filename()))) {
        logger_->info("Skipping cloud storage folder: {}", folder_text());
        return true;
    }

    // A whole-system source would otherwise walk /proc, /sys and the like,
    // whose "files" are kernel state that never ends or changes on reading.
    if (platform::is_pseudo_file_system(folder_path, error)) {
        logger_->info("Skipping pseudo file system: {}", folder_text());
        return true;
    }
    return false;
}

std::optional<ScanEntry> BackupEngine::_parse_file_info(const fs::path& file_path,
                                                        std::error_code& error) const {
    const std::optional<platform::FileStatus> status = platform::file_status(file_path, error);
    if (!status) {
        return std::nullopt;
    }
    ModifiedTimeFormatter formatter;
    return entry_from_status(*status, formatter, error);
}

ScanMap BackupEngine::_scan_directory(const fs::path& directory) const {
    ScanMap entries;
    try {
        // A real folder below an already resolved folder is its own resolved
        // path, which spares a path resolution per folder.
        const bool directory_resolved = platform::resolved_absolute(directory) == directory;

        // Depth first, each folder's files before the folders below it,
        // subfolders in byte order of their names.
        std::vector<PendingFolder> pending{{directory, std::string(), directory_resolved}};
        ModifiedTimeFormatter formatter;
        std::string file_text;
        // A cancel ends the walk between folders; the run drops what it found.
        while (!pending.empty() && !run_options_.cancel.requested()) {
            const PendingFolder current = std::move(pending.back());
            pending.pop_back();
            const fs::path& folder = current.path;
            const auto walked_path = [&](const std::string& name) {
                return folder / platform::path_from_utf8(name);
            };

            std::error_code error;
            std::vector<platform::ListedEntry> listing =
                platform::list_directory_with_status(folder, error);
            if (error) {
                // A folder removed or replaced since its parent was listed is
                // simply gone. Any other folder is skipped with everything
                // below it, and its files must not count as deleted.
                if (error != std::errc::no_such_file_or_directory &&
                    error != std::errc::not_a_directory) {
                    logger_->warn("Cannot read folder {}: {}", platform::path_to_utf8(folder),
                                  error.message());
                    entries.add_unreadable_folder(current.relative, error.message());
                }
                continue;
            }
            // In byte order of the names rather than the file system's own
            // order: the run is the same on every run and every copy of a
            // tree, and the catalogue records neighbouring paths together
            // (each commit then touches a few index pages instead of one
            // per file).
            std::sort(listing.begin(), listing.end(),
                      [](const platform::ListedEntry& left, const platform::ListedEntry& right) {
                          return left.name < right.name;
                      });

            const std::size_t first_new = pending.size();
            for (const platform::ListedEntry& found : listing) {
                if (role_of(found) != EntryRole::folder) {
                    continue;
                }
                std::string relative = child_text(current.relative, found.name);
                const bool resolved = current.resolved && found.type == EntryType::directory;
                fs::path subfolder = walked_path(found.name);
                if (rules_.name_matches(found.name) || should_exclude_folder(subfolder, resolved)) {
                    entries.add_excluded_folder(std::move(relative));
                    continue;
                }
                pending.push_back({std::move(subfolder), std::move(relative), resolved});
            }
            std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(first_new), pending.end());

            for (const platform::ListedEntry& found : listing) {
                // Our own temporary files (a copy or restore cut off midway
                // leaves one) are never the user's data.
                if (role_of(found) != EntryRole::file || rules_.name_matches(found.name) ||
                    is_temporary_copy_name(found.name)) {
                    continue;
                }
                if (!found.status) {
                    if (!file_test_excludes(rules_, max_file_size_mb_, found.name, std::nullopt)) {
                        logger_->warn("Cannot access {}: {}",
                                      platform::path_to_utf8(walked_path(found.name)),
                                      found.status_error.message());
                    }
                    continue;
                }
                if (found.status->type != EntryType::regular) {
                    continue;  // replaced by a folder or a device since the listing
                }
                if (file_test_excludes(rules_, max_file_size_mb_, found.name, found.status->size)) {
                    continue;
                }
                std::optional<ScanEntry> entry = entry_from_status(*found.status, formatter, error);
                if (!entry) {
                    logger_->warn("Cannot access {}: {}",
                                  platform::path_to_utf8(walked_path(found.name)), error.message());
                    continue;
                }
                entries.insert(child_text(file_text, current.relative, found.name),
                               std::move(*entry));
            }
        }
    } catch (const std::exception& failure) {
        logger_->error("Error scanning directory {}: {}", platform::path_to_utf8(directory),
                       failure.what());
    }
    return entries;
}

fs::path BackupEngine::_get_backup_path_for_source(const fs::path& source_path) const {
    return sanitised_source_path(platform::resolved_absolute(source_path));
}

fs::path BackupEngine::sanitised_source_path(const fs::path& absolute) {
    using Char = fs::path::value_type;
    using Text = fs::path::string_type;
    const auto literal = [](std::string_view ascii) { return Text(ascii.begin(), ascii.end()); };
    Text text = absolute.native();

    // An extended-length prefix says nothing about where the folder lies.
    if (text.starts_with(literal("\\\\?\\UNC\\"))) {
        text = literal("\\\\") + text.substr(8);
    } else if (text.starts_with(literal("\\\\?\\"))) {
        text = text.substr(4);
    }

    if (text.size() > 2 && text[1] == Char(':') && text[2] == Char('\\')) {
        text.erase(1, 1);  // C:\Data -> C\Data
    } else if (text.starts_with(literal("\\\\"))) {
        text = literal("UNC\\") + text.substr(2);  // \\server\share -> UNC\server\share
    } else if (!text.empty() && text.front() == Char('/')) {
        text.erase(0, 1);  // /srv/data -> srv/data
    }

    // Whatever the input, the result must stay relative: joined to the dated
    // backup folder, a rooted path would replace it.
    while (!text.empty() &&
           (text.front() == Char('/') || text.front() == fs::path::preferred_separator)) {
        text.erase(0, 1);
    }
    return fs::path(std::move(text));
}

}  // namespace kestrova
