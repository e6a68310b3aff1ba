// Where versions' copies lie: the versions a copy in a folder serves, and
// moving versions to the folder that now holds their copy.

#include "engine/catalogue/database.h"
#include "engine/catalogue/database_transaction.h"
#include "engine/catalogue/sqlite_connection.h"
#include "engine/catalogue/version_order.h"

namespace kestrova {

std::vector<VersionInFolder> BackupDatabase::get_versions_in_folder(
    const std::string& relative_path, const std::string& backup_folder) {
    auto query = connection().prepare(
        "SELECT fv.id, fv.session_id FROM files f JOIN file_versions fv ON fv.file_id = f.id "
        "WHERE f.relative_path = ?1 AND fv.backup_folder = ?2 ORDER BY " +
        schema::newest_version_first("fv"));
    query.bind(1, relative_path);
    query.bind(2, backup_folder);
    std::vector<VersionInFolder> versions;
    while (query.step()) {
        versions.push_back({query.int64("id"), query.int64("session_id")});
    }
    return versions;
}

void BackupDatabase::move_versions(const std::vector<VersionFolderChange>& changes) {
    if (changes.empty()) {
        return;
    }
    auto& db = connection();
    run_write_operation(db, [&] {
        db.begin_if_needed();
        for (const auto& change : changes) {
            db.prepare("UPDATE file_versions SET backup_folder = ?1 WHERE id = ?2")
                .bind(1, change.backup_folder)
                .bind(2, change.version_id)
                .run();
        }
    });
}

}  // namespace kestrova
