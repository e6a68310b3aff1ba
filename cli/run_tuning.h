#pragma once

// The backup run's flush interval while copying, from the environment:
// KESTROVA_FLUSH_WHILE_COPYING_MS=N flushes the copies, and records the
// versions of those flushed, every N milliseconds instead of once a second.
// The random-action robustness run sets it so that its short runs record
// while they copy and its kills land among those commits.

#include "engine/run/backup_run_options.h"

namespace kestrova::cli {

inline constexpr const char* kFlushWhileCopyingVariable = "KESTROVA_FLUSH_WHILE_COPYING_MS";

// `options` with the interval of the variable, when it holds a whole number
// above zero; as they were otherwise.
BackupRunOptions with_tuning_from_environment(BackupRunOptions options);

}  // namespace kestrova::cli
