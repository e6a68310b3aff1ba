/*
 * Takes and drops the lock file of a backup root, turning the file lock's status into an outcome;
 * error_ gets a text when the outcome is failed and stays empty when another run holds the lock.
 */
#include "engine/run/backup_root_lock.h"

#include <system_error>

#include "platform/private_access.h"

namespace kestrova {

std::filesystem::path BackupRootLock::lock_file_for(const std::filesystem::path& backup_root) {
    return backup_root / kBackupRootLockFileName;
}

BackupRootLock::Outcome BackupRootLock::try_acquire(const std::filesystem::path& backup_root) {
    outcome_ = acquire(backup_root);
    return outcome_;
}

BackupRootLock::Outcome BackupRootLock::acquire(const std::filesystem::path& backup_root) {
    // Any earlier hold ends first, so a repeated call gives up the old lock even if it then fails.
    release();
    error_.clear();
    std::error_code status_error;
    if (!std::filesystem::is_directory(backup_root, status_error)) {
        // A plain file at this path sets no error code, hence the fixed text.
        error_ = status_error ? status_error.message() : "Not a directory";
        return Outcome::failed;
    }
    switch (lock_.try_lock(lock_file_for(backup_root))) {
        case platform::FileLock::Status::acquired:
            // It sits beside the catalogue and is as private.
            platform::make_private_if_owned(lock_file_for(backup_root));
            return Outcome::acquired;
        case platform::FileLock::Status::busy:
            return Outcome::held_by_another_run;
        case platform::FileLock::Status::failed:
            break;
    }
    error_ = lock_.error();
    return Outcome::failed;
}

void BackupRootLock::release() {
    lock_.unlock();
}

}  // namespace kestrova
