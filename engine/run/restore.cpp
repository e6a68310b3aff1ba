// Restore: one stored version of a file copied out of the backup into a
// folder of the caller's choice, below the file's relative folders.

#include <algorithm>
#include <string>
#include <system_error>
#include <vector>

#include "engine/catalogue/database.h"
#include "engine/copy/stall_guarded_copy.h"
#include "engine/run/abandoned_copies.h"
#include "engine/run/backup_engine.h"
#include "engine/run/restore_leftovers.h"
#include "engine/run/stored_folders.h"
#include "platform/path_text.h"

namespace kestrova {

namespace {

// The catalogue lives in the backup root, which may be a shared folder, so
// a relative path read from it is outside input: it must name a place
// below the target folder.
bool stays_inside(const std::filesystem::path& relative) {
    if (relative.empty() || relative.has_root_name() || relative.has_root_directory()) {
        return false;
    }
    return std::none_of(relative.begin(), relative.end(),
                        [](const std::filesystem::path& part) { return part == ".."; });
}

const FileVersion* find_version(const std::vector<FileVersion>& versions, std::int64_t id) {
    const auto found = std::find_if(versions.begin(), versions.end(),
                                    [id](const FileVersion& version) { return version.id == id; });
    return found == versions.end() ? nullptr : &*found;
}

}  // namespace

bool BackupEngine::restore_file(const std::string& relative_path, std::int64_t version_id,
                                const std::filesystem::path& restore_location) {
    last_restore_outcome_ = RestoreOutcome::failed;
    const auto file = db_->get_file_by_path(relative_path);
    if (!file) {
        logger_->error("File not found: {}", relative_path);
        return false;
    }
    const auto versions = db_->get_file_versions(file->id);
    const FileVersion* version = find_version(versions, version_id);
    if (version == nullptr) {
        logger_->error("Version not found: {}", version_id);
        return false;
    }
    return restore_version(*version, relative_path, restore_location);
}

bool BackupEngine::restore_file_by_id(std::int64_t file_id, std::int64_t version_id,
                                      const std::filesystem::path& restore_location,
                                      const std::string& relative_path) {
    last_restore_outcome_ = RestoreOutcome::failed;
    const auto versions = db_->get_file_versions(file_id);
    const FileVersion* version = find_version(versions, version_id);
    if (version == nullptr) {
        logger_->error("Version not found: file_id={}, version_id={}", file_id, version_id);
        return false;
    }
    return restore_version(*version, relative_path, restore_location);
}

bool BackupEngine::restore_version(const FileVersion& version, const std::string& relative_path,
                                   const std::filesystem::path& restore_location) {
    const std::filesystem::path relative = platform::path_from_utf8(relative_path);
    if (!stays_inside(relative)) {
        logger_->error("Failed to restore file: {}",
                       "the relative path " + relative_path + " leads outside the target folder");
        return false;
    }

    // The copy is read at its place below the backup root as it lies now,
    // and from nowhere else, links resolved: a catalogue may name any folder.
    const auto folder = StoredFolders(*db_, backup_root_).current(version.backup_folder);
    const std::filesystem::path source =
        folder ? *folder / relative : platform::path_from_utf8(version.backup_folder) / relative;
    if (!folder || !lies_below_backup_root(source, backup_root_)) {
        logger_->error("Refused to restore {} from {}: it is not below the backup root {}",
                       relative_path, platform::path_to_utf8(source),
                       platform::path_to_utf8(backup_root_));
        return false;
    }
    std::error_code exists_error;
    if (!std::filesystem::exists(source, exists_error)) {
        logger_->error("Backup file not found: {}", platform::path_to_utf8(source));
        return false;
    }

    const std::filesystem::path destination = restore_location / relative;
    std::filesystem::create_directories(destination.parent_path());
    // Restores cut off midway left their temporary files here, where the
    // next backup of this folder would otherwise meet them.
    remove_leftover_temporary_files(destination.parent_path(), kLeftoverMinimumAge, *logger_);

    // The copy goes to a temporary file beside the destination and replaces
    // it only when complete and, where the catalogue has its digest, equal
    // to what was backed up, so a failed restore or a damaged stored copy
    // leaves the current file as it was. It keeps the stored copy's times
    // and permission bits.
    CopyOptions options;
    options.stall_timeout = std::chrono::duration<double>(run_options_.copy_stall_timeout_seconds);
    options.copy_primitive = run_options_.copy_primitive;
    if (version.md5_hash && !version.md5_hash->empty()) {
        options.expected_md5 = version.md5_hash;
    }
    const CopyResult result = copy_file_guarded(source, destination, options);
    if (result.digest_mismatch) {
        logger_->error("{}", damaged_copy_message(relative_path));
        last_restore_outcome_ = RestoreOutcome::damaged_copy;
        return false;
    }
    if (!result.copied) {
        logger_->error("Failed to restore file: {}",
                       result.stalled ? std::string("the copy stalled") : result.error);
        return false;
    }
    logger_->info("Restored: {} -> {}", relative_path, platform::path_to_utf8(destination));
    last_restore_outcome_ = RestoreOutcome::restored;
    return true;
}

}  // namespace kestrova
