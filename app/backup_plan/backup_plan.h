#pragma once

// app/backup_plan/ owns what a backup of the application's settings is,
// apart from any window: which folders it backs up with which rules
// (this file), what it checks before it starts and records after it
// (backup_start.h) and whether the backup directory still holds the known
// backup set (backup_location.h). The Backup tab's worker and `kestrova-cli
// run` both go through it, so both back up the same folders with the same
// refusals. Qt Core only.

#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/run/backup_engine.h"
#include "engine/run/backup_root_lock.h"
#include "engine/run/backup_run_options.h"
#include "engine/run/run_outcomes.h"

namespace kestrova {

class AppSettings;

// The folder selection and the rules of a backup, read from the settings.
struct BackupPlan {
    // The folders to back up, full paths only, in their stored order.
    QStringList folders;
    std::vector<std::filesystem::path> excluded_folders;  // full paths only
    // Entries of either list that are not full paths: a relative entry would
    // be resolved against the process's working folder, and whatever lies
    // there would be backed up in its place.
    QStringList refused;
    std::vector<std::string> patterns;
    std::optional<std::int64_t> max_file_size_mb;
    std::int64_t min_free_space_mb = 0;
    std::int64_t keep_versions_days = 0;  // 0: retention off
};

BackupPlan read_backup_plan(const AppSettings& settings);

// What a run says of an entry it leaves out: "Skipping folder entry ...".
QString refused_entry_text(const QString& entry);
// How a run with no folder selected ends (two paragraphs).
QString no_folders_text();

// `options` with the plan's minimum free space and retention.
BackupRunOptions with_space_rules(BackupRunOptions options, const BackupPlan& plan);

// How the run of one folder of a plan ended.
struct FolderRunEnd {
    RunResult result = RunResult::not_started;
    // The files and folders the run could not back up: the session's
    // Failed count.
    std::size_t failed_files = 0;
    BackupRootLock::Outcome lock = BackupRootLock::Outcome::acquired;
    // What it backed up: the new and modified files and their size.
    std::int64_t files_backed_up = 0;
    std::int64_t bytes_backed_up = 0;
};

// One engine run of `folder` into `backup_root` (catalogue `catalogue`)
// with the plan's rules and `options` (with_space_rules applied here). A
// catalogue that cannot be opened, or any failure the run raises, reaches
// the caller as an exception.
FolderRunEnd run_plan_folder(const BackupPlan& plan, const QString& folder,
                             const std::filesystem::path& catalogue,
                             const std::filesystem::path& backup_root,
                             const BackupRunOptions& options,
                             FileProgressCallback file_progress = {});

}  // namespace kestrova
