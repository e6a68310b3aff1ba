#pragma once

// The backup root's lock taken for a task other than a backup run (a
// verification, a rebuild), which must not read or write the root while a
// run works in it. The task asks once and never waits.

#include <spdlog/logger.h>

#include <filesystem>

#include "engine/run/backup_root_lock.h"

namespace kestrova {

// Takes `lock` on `root`; when it cannot, logs why (a backup is running,
// or the lock file failed) and answers the outcome. `lock.error()` then
// says why a failed lock failed.
BackupRootLock::Outcome lock_root_for_task(BackupRootLock& lock, const std::filesystem::path& root,
                                           spdlog::logger& logger);

}  // namespace kestrova
