#include "engine/run/backup_engine.h"

#include "engine/catalogue/database.h"
#include "engine/logging.h"
#include "platform/file_system.h"

namespace kestrova {

namespace {

DatabaseOptions database_options(bool new_backup_set) {
    DatabaseOptions options;
    options.allow_new_beside_backups = new_backup_set;
    return options;
}

}  // namespace

BackupEngine::BackupEngine(const std::filesystem::path& db_path,
                           const std::filesystem::path& source_dir,
                           const std::filesystem::path& backup_root,
                           const std::vector<std::filesystem::path>& excluded_folders,
                           std::vector<std::string> excluded_file_types,
                           std::optional<std::int64_t> max_file_size_mb,
                           FileProgressCallback file_progress_callback, bool new_backup_set)
    : db_(std::make_unique<BackupDatabase>(db_path, database_options(new_backup_set))),
      source_dir_(platform::resolved_absolute(source_dir)),
      backup_root_(platform::resolved_absolute(backup_root)),
      logger_(logging::get(logging::kEngineLogger)),
      file_progress_callback_(std::move(file_progress_callback)),
      excluded_file_types_(std::move(excluded_file_types)),
      max_file_size_mb_(max_file_size_mb),
      rules_(ExclusionRules::with_builtins(excluded_file_types_)) {
    // The walk meets folders by their resolved paths: a folder given through
    // a link, or with "..", is the same folder.
    for (const std::filesystem::path& folder : excluded_folders) {
        excluded_folders_.insert(platform::resolved_absolute(folder));
    }
    // A backup root below the source folder must never be walked: every run
    // would copy all earlier backups again and the backup would grow without
    // limit.
    excluded_folders_.insert(backup_root_);
}

// Defined here because unique_ptr needs the complete BackupDatabase type to delete it.
BackupEngine::~BackupEngine() = default;

// The object is kept after closing, so db() still refers to a live one.
void BackupEngine::close() {
    if (db_) {
        db_->close();
    }
}

void BackupEngine::set_exclude_patterns(std::vector<std::string> patterns) {
    rules_ = ExclusionRules(std::move(patterns));
}

}  // namespace kestrova
