#pragma once

// Keeps two backup runs off one backup root. The run itself takes the lock
// before it touches anything and holds it to its end, so no front end can
// forget it; a second run asks once, learns at once that the root is busy
// and stays away, instead of finding the first run's live session
// "in_progress" and marking it "interrupted". The lock is advisory: it binds
// every run of this program (the command-line tool, the backup tab's
// worker), not other programs.

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/file_lock.h"

namespace kestrova {

// Beside the catalogue "kestrova.db", directly in the backup root.
inline constexpr std::string_view kBackupRootLockFileName = "kestrova.db.lock";

class BackupRootLock {
public:
    enum class Outcome {
        acquired,
        held_by_another_run,
        failed,  // the lock file could not be created or locked; see error()
    };

    BackupRootLock() = default;

    static std::filesystem::path lock_file_for(const std::filesystem::path& backup_root);

    // Asks once, never waits. The backup root must exist: the lock never
    // creates it, so a backup drive that is not mounted is not mistaken for
    // an empty folder.
    Outcome try_acquire(const std::filesystem::path& backup_root);

    void release();
    bool is_held() const { return lock_.is_locked(); }

    // What the last try_acquire answered.
    Outcome outcome() const { return outcome_; }

    // Why the last try_acquire failed, for the caller's message.
    const std::string& error() const { return error_; }

private:
    Outcome acquire(const std::filesystem::path& backup_root);

    platform::FileLock lock_;
    Outcome outcome_ = Outcome::failed;
    std::string error_;
};

}  // namespace kestrova
