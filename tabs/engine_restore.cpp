#include "tabs/engine_restore.h"

#include "engine/run/backup_engine.h"

namespace kestrova {

// The engine closes its catalogue connection when it goes, also when the
// restore throws; the explicit close keeps the order of a normal return.

RestoreOutcome restore_version(const RestoreEngineFolders& folders,
                               const std::string& relative_path, std::int64_t version_id,
                               const std::filesystem::path& target) {
    BackupEngine engine(folders.db_path, folders.source, folders.backup_root);
    engine.restore_file(relative_path, version_id, target);
    engine.close();
    return engine.last_restore_outcome();
}

bool extract_version(const RestoreEngineFolders& folders, std::int64_t file_id,
                     std::int64_t version_id, const std::filesystem::path& target,
                     const std::string& relative_path) {
    BackupEngine engine(folders.db_path, folders.source, folders.backup_root);
    const bool extracted = engine.restore_file_by_id(file_id, version_id, target, relative_path);
    engine.close();
    return extracted;
}

}  // namespace kestrova
