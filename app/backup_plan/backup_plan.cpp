#include "app/backup_plan/backup_plan.h"

#include "app/settings/path_text.h"
#include "app/settings/settings.h"

namespace kestrova {

BackupPlan read_backup_plan(const AppSettings& settings) {
    BackupPlan plan;
    for (const QString& entry : settings.included_folders()) {
        (is_full_folder_path(entry) ? plan.folders : plan.refused).append(entry);
    }
    for (const QString& entry : settings.excluded_folders()) {
        if (is_full_folder_path(entry)) {
            plan.excluded_folders.push_back(qstring_to_path(entry));
        } else {
            plan.refused.append(entry);
        }
    }
    for (const QString& pattern : settings.excluded_file_types()) {
        plan.patterns.push_back(pattern.toStdString());
    }
    if (const std::optional<int> limit = settings.effective_max_file_size_mb()) {
        plan.max_file_size_mb = *limit;
    }
    plan.min_free_space_mb = settings.min_free_space_mb();
    plan.keep_versions_days = settings.keep_versions_days();
    return plan;
}

QString refused_entry_text(const QString& entry) {
    return QStringLiteral(
               "Skipping folder entry \"%1\": it is not a full path. Choose the folder again "
               "with \"Change Folders...\" on the Settings tab.")
        .arg(entry);
}

QString no_folders_text() {
    // Never the system root in their place: a run with no folders copies
    // nothing.
    return QStringLiteral(
        "No folders to back up are selected, so nothing was backed up.\n\n"
        "Choose the folders with \"Change Folders...\" on the Settings tab.");
}

BackupRunOptions with_space_rules(BackupRunOptions options, const BackupPlan& plan) {
    options.min_free_space_mb = plan.min_free_space_mb;
    options.keep_versions_days = plan.keep_versions_days;
    return options;
}

FolderRunEnd run_plan_folder(const BackupPlan& plan, const QString& folder,
                             const std::filesystem::path& catalogue,
                             const std::filesystem::path& backup_root,
                             const BackupRunOptions& options, FileProgressCallback file_progress) {
    BackupEngine engine(catalogue, qstring_to_path(folder), backup_root, plan.excluded_folders,
                        plan.patterns, plan.max_file_size_mb, std::move(file_progress));
    engine.set_run_options(with_space_rules(options, plan));
    engine.run_backup();
    engine.close();
    const SessionStats& stats = engine.last_session_stats();
    return {engine.last_run_result(), engine.failed_files().size(), engine.last_lock_outcome(),
            stats.files_added + stats.files_modified, stats.total_size_bytes};
}

}  // namespace kestrova
