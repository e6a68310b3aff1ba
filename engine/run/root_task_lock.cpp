#include "engine/run/root_task_lock.h"

#include "platform/path_text.h"

namespace kestrova {

BackupRootLock::Outcome lock_root_for_task(BackupRootLock& lock, const std::filesystem::path& root,
                                           spdlog::logger& logger) {
    const BackupRootLock::Outcome outcome = lock.try_acquire(root);
    switch (outcome) {
        case BackupRootLock::Outcome::acquired:
            break;
        case BackupRootLock::Outcome::held_by_another_run:
            logger.error("A backup is running on this backup root: {}",
                         platform::path_to_utf8(root));
            break;
        case BackupRootLock::Outcome::failed:
            logger.error("Cannot lock the backup root {}: {}", platform::path_to_utf8(root),
                         lock.error());
            break;
    }
    return outcome;
}

}  // namespace kestrova
