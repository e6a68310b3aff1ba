// Where versions' copies lie: the versions a copy in a folder serves, and
// moving versions to the folder that now holds their copy.

#include "engine/catalogue/database.h"
#include "engine/catalogue/database_transaction.h"
#include "engine/catalogue/read_snapshot.h"
#include "engine/catalogue/sqlite_connection.h"
#include "engine/catalogue/version_order.h"

namespace kestrova {

// The answer holds one list per entry of relative_paths, in the same order. A path with no version
// in backup_folder gets an empty list, so callers can match the two by position.
std::vector<std::vector<VersionInFolder>> BackupDatabase::get_versions_in_folder(
    const std::vector<std::string>& relative_paths, const std::string& backup_folder) {
    if (relative_paths.empty()) {
        return {};
    }
    sqlite::Connection& db = connection();
    // Holding one read transaction over the loop also makes the lists agree with each other, since
    // they all see the same state of the database.
    const ReadSnapshot snapshot(db);
    const std::string sql =
        "SELECT fv.id, fv.session_id FROM files f JOIN file_versions fv ON fv.file_id = f.id "
        "WHERE f.relative_path = ?1 AND fv.backup_folder = ?2 ORDER BY " +
        schema::newest_version_first("fv");
    std::vector<std::vector<VersionInFolder>> answers;
    answers.reserve(relative_paths.size());
    for (const std::string& relative_path : relative_paths) {
        // The previous pass has handed its statement back by now, so from the second path on this
        // is a cache hit.
        auto query = db.prepare(sql);
        query.bind(1, relative_path);
        query.bind(2, backup_folder);
        auto& versions = answers.emplace_back();
        while (query.step()) {
            versions.push_back({query.int64("id"), query.int64("session_id")});
        }
    }
    return answers;
}

void BackupDatabase::move_versions(const std::vector<VersionFolderChange>& changes) {
    if (changes.empty()) {
        return;
    }
    auto& db = connection();
    // The changes are committed together or not at all. If a transaction was already open,
    // begin_if_needed joins it, and the commit or rollback here ends that one too.
    run_write_operation(db, [&] {
        db.begin_if_needed();
        for (const auto& change : changes) {
            // An id that matches no row updates nothing and raises no error.
            db.prepare("UPDATE file_versions SET backup_folder = ?1 WHERE id = ?2")
                .bind(1, change.backup_folder)
                .bind(2, change.version_id)
                .run();
        }
    });
}

}  // namespace kestrova
