// The walk of a source folder under the exclusion rules, the scan entry of
// one file and the sanitised source path.

#include <algorithm>
#include <exception>
#include <string_view>
#include <utility>

#include "engine/backup_engine.h"
#include "engine/modified_time.h"
#include "platform/file_system.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;
using platform::EntryType;

// A subfolder found in a listing. `real` is true for a folder the listing
// itself reported as a folder (not reached through a link).
struct FoundFolder {
    fs::path name;
    bool real = false;
};

// A file found in a listing, with its status when the listing already had to
// read it (links, unknown types).
struct FoundFile {
    fs::path name;
    std::optional<platform::FileStatus> status;
    std::error_code error;
};

// A folder still to walk: its path relative to the walked folder and whether
// its walked path is already its resolved path.
struct PendingFolder {
    fs::path relative;
    bool resolved = false;
};

std::optional<ScanEntry> entry_from_status(const platform::FileStatus& status,
                                           std::error_code& error) {
    std::optional<std::string> modified =
        format_modified_time(status.modified_seconds, status.modified_nanoseconds);
    if (!modified) {
        error = std::make_error_code(std::errc::value_too_large);
        return std::nullopt;
    }
    return ScanEntry{status.size, std::move(*modified)};
}

// Sorts one entry of a listing into folders and files. Links are followed to
// see what they point to (the folder test then drops links to folders);
// FIFOs, sockets and device files are dropped here: a FIFO would block a copy
// forever and a device such as /dev/zero would fill the backup drive.
void sort_entry(const fs::path& folder, platform::DirectoryEntry entry,
                std::vector<FoundFolder>& folders, std::vector<FoundFile>& files) {
    EntryType type = entry.type;
    if (type == EntryType::unknown) {
        std::error_code error;
        const fs::file_status status = fs::symlink_status(folder / entry.name, error);
        if (error) {
            files.push_back({std::move(entry.name), std::nullopt, error});
            return;
        }
        type = fs::is_symlink(status)        ? EntryType::symlink
               : fs::is_directory(status)    ? EntryType::directory
               : fs::is_regular_file(status) ? EntryType::regular
                                             : EntryType::other;
    }
    switch (type) {
        case EntryType::directory:
            folders.push_back({std::move(entry.name), true});
            return;
        case EntryType::regular:
            files.push_back({std::move(entry.name), std::nullopt, {}});
            return;
        case EntryType::symlink: {
            std::error_code error;
            std::optional<platform::FileStatus> target =
                platform::file_status(folder / entry.name, error);
            if (target && target->type == EntryType::directory) {
                folders.push_back({std::move(entry.name), false});
            } else if (!target || target->type == EntryType::regular) {
                // A dangling or looping link is reported when its file is read.
                files.push_back({std::move(entry.name), target, error});
            }
            return;
        }
        case EntryType::other:
        case EntryType::unknown:
            return;
    }
}

}  // namespace

bool BackupEngine::_should_exclude(const fs::path& name) const {
    return rules_.name_matches(platform::path_text(name));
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
    // A size that cannot be read excludes nothing.
    if (size && exceeds_size_limit(*size, max_file_size_mb_)) {
        return true;
    }
    return rules_.extension_or_name_excludes(platform::path_text(file_path.filename()));
}

bool BackupEngine::_should_exclude_folder(const fs::path& folder_path) const {
    return should_exclude_folder(folder_path, false);
}

bool BackupEngine::should_exclude_folder(const fs::path& folder_path, bool already_resolved) const {
    const fs::path resolved =
        already_resolved ? folder_path : platform::resolved_absolute(folder_path);
    if (excluded_folders_.contains(resolved)) {
        return true;
    }

    const std::string folder_text = platform::path_text(folder_path);
    std::error_code error;
    if (platform::is_reparse_point(folder_path, error)) {
#ifdef _WIN32
        logger_->info("Skipping junction/reparse point: {}", folder_text);
#else
        logger_->info("Skipping symlink: {}", folder_text);
#endif
        return true;
    }
    if (error) {
        logger_->debug("Error checking reparse point for {}: {}", folder_text, error.message());
    }

    if (is_cloud_folder_name(platform::path_text(folder_path.filename()))) {
        logger_->info("Skipping cloud storage folder: {}", folder_text);
        return true;
    }

    // A whole-system source would otherwise walk /proc, /sys and the like,
    // whose "files" are kernel state that never ends or changes on reading.
    if (platform::is_pseudo_file_system(folder_path, error)) {
        logger_->info("Skipping pseudo file system: {}", folder_text);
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
    return entry_from_status(*status, error);
}

ScanMap BackupEngine::_scan_directory(const fs::path& directory) const {
    ScanMap entries;
    try {
        // A real folder below an already resolved folder is its own resolved
        // path, which spares a path resolution per folder.
        const bool directory_resolved = platform::resolved_absolute(directory) == directory;

        // Depth first, each folder before the folders below it, subfolders in
        // listed order.
        std::vector<PendingFolder> pending{{fs::path(), directory_resolved}};
        std::vector<FoundFolder> folders;
        std::vector<FoundFile> files;
        while (!pending.empty()) {
            const PendingFolder current = std::move(pending.back());
            pending.pop_back();
            const fs::path folder =
                current.relative.empty() ? directory : directory / current.relative;

            std::error_code error;
            std::vector<platform::DirectoryEntry> listing = platform::list_directory(folder, error);
            if (error) {
                continue;  // an unreadable folder is skipped with everything below it
            }
            folders.clear();
            files.clear();
            for (platform::DirectoryEntry& entry : listing) {
                sort_entry(folder, std::move(entry), folders, files);
            }

            const std::size_t first_new = pending.size();
            for (FoundFolder& found : folders) {
                if (_should_exclude(found.name)) {
                    continue;
                }
                const bool resolved = current.resolved && found.real;
                if (should_exclude_folder(folder / found.name, resolved)) {
                    continue;
                }
                pending.push_back({current.relative / found.name, resolved});
            }
            std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(first_new), pending.end());

            for (FoundFile& found : files) {
                if (_should_exclude(found.name)) {
                    continue;
                }
                const fs::path file = folder / found.name;
                if (!found.status && !found.error) {
                    found.status = platform::file_status(file, found.error);
                }
                if (!found.status) {
                    // Without a size only the name rule can exclude the file.
                    if (!should_exclude_file_with_size(file, std::nullopt)) {
                        logger_->warn("Cannot access {}: {}", platform::path_text(file),
                                      found.error.message());
                    }
                    continue;
                }
                if (found.status->type != EntryType::regular) {
                    continue;  // replaced by a folder or a device since the listing
                }
                if (should_exclude_file_with_size(file, found.status->size)) {
                    continue;
                }
                std::optional<ScanEntry> entry = entry_from_status(*found.status, error);
                if (!entry) {
                    logger_->warn("Cannot access {}: {}", platform::path_text(file),
                                  error.message());
                    continue;
                }
                entries.insert(platform::path_text(current.relative / found.name),
                               std::move(*entry));
            }
        }
    } catch (const std::exception& failure) {
        logger_->error("Error scanning directory {}: {}", platform::path_text(directory),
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
