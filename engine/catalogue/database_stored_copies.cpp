// The catalogue's stored copies as whole-backup operations read them
// (verifying, restoring a folder as it was) and the filling of a rebuilt
// catalogue.

#include <map>
#include <unordered_map>

#include "engine/catalogue/database.h"
#include "engine/catalogue/database_transaction.h"
#include "engine/catalogue/read_snapshot.h"
#include "engine/catalogue/sqlite_connection.h"
#include "engine/catalogue/version_order.h"

namespace kestrova {

std::vector<StoredCopy> BackupDatabase::get_stored_copies(bool all_versions) {
    std::string sql =
        "SELECT fv.id, f.relative_path, bs.source_directory, bs.backup_date, fv.backup_folder, "
        "fv.file_size_bytes, fv.md5_hash FROM file_versions fv "
        "JOIN files f ON f.id = fv.file_id JOIN backup_sessions bs ON bs.id = fv.session_id";
    if (!all_versions) {
        sql += " WHERE fv.is_current = 1";
    }
    sql += " ORDER BY f.relative_path, bs.source_directory, " + schema::newest_version_first("fv");
    auto query = connection().prepare(sql);
    std::vector<StoredCopy> copies;
    while (query.step()) {
        StoredCopy copy;
        copy.version_id = query.int64("id");
        copy.relative_path = query.text("relative_path");
        copy.source_directory = query.text("source_directory");
        copy.backup_date = query.text("backup_date");
        copy.backup_folder = query.text("backup_folder");
        copy.file_size_bytes = query.int64("file_size_bytes");
        copy.md5_hash = query.optional_text("md5_hash");
        copies.push_back(std::move(copy));
    }
    return copies;
}

std::vector<FileHistory> BackupDatabase::get_file_histories(const std::string& source_directory,
                                                            const std::string& prefix) {
    sqlite::Connection& db = connection();
    const ReadSnapshot snapshot(db);
    // The prefix is compared as bytes: LIKE folds case and knows wildcards.
    auto versions = db.prepare(
        "SELECT f.id AS file_id, f.relative_path, fv.id, fv.session_id, bs.created_at, "
        "fv.file_size_bytes FROM file_versions fv JOIN files f ON f.id = fv.file_id "
        "JOIN backup_sessions bs ON bs.id = fv.session_id WHERE bs.source_directory = ?1 "
        "AND substr(CAST(f.relative_path AS BLOB), 1, length(CAST(?2 AS BLOB))) = "
        "CAST(?2 AS BLOB) ORDER BY f.relative_path, bs.created_at, fv.session_id, fv.id");
    versions.bind(1, source_directory);
    versions.bind(2, prefix);
    std::vector<FileHistory> histories;
    std::unordered_map<std::int64_t, std::size_t> index_of;
    while (versions.step()) {
        const std::int64_t file_id = versions.int64("file_id");
        if (histories.empty() || histories.back().file_id != file_id) {
            index_of.emplace(file_id, histories.size());
            histories.push_back({file_id, versions.text("relative_path"), {}, {}});
        }
        histories.back().versions.push_back({versions.int64("id"), versions.int64("session_id"),
                                             versions.text("created_at"),
                                             versions.int64("file_size_bytes")});
    }
    auto deletions = db.prepare(
        "SELECT fd.file_id, fd.session_id, bs.created_at FROM file_deletions fd "
        "JOIN backup_sessions bs ON bs.id = fd.session_id WHERE fd.source_directory = ?1 "
        "ORDER BY bs.created_at, fd.session_id");
    deletions.bind(1, source_directory);
    while (deletions.step()) {
        const auto found = index_of.find(deletions.int64("file_id"));
        if (found != index_of.end()) {
            histories[found->second].deletions.push_back(
                {deletions.int64("session_id"), deletions.text("created_at")});
        }
    }
    return histories;
}

void BackupDatabase::record_rebuilt_catalogue(const RebuiltCatalogue& rebuilt) {
    auto& db = connection();
    run_write_operation(db, [&] {
        db.begin_if_needed();
        auto existing = db.prepare("SELECT COUNT(*) FROM backup_sessions");
        if (existing.step() && existing.int64_at(0) > 0) {
            throw DatabaseError(SQLITE_CONSTRAINT,
                                "A rebuilt catalogue is written into an empty catalogue only");
        }
        std::map<std::int64_t, std::string> source_of;
        for (const RebuiltSession& session : rebuilt.sessions) {
            db.prepare(
                  "INSERT INTO backup_sessions (id, backup_date, backup_folder, "
                  "source_directory, files_added, total_size_bytes, status, created_at, "
                  "completed_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, 'completed', ?7, ?7)")
                .bind(1, session.id)
                .bind(2, session.backup_date)
                .bind(3, session.backup_folder)
                .bind(4, session.source_directory)
                .bind(5, session.files_added)
                .bind(6, session.total_size_bytes)
                .bind(7, session.created_at)
                .run();
            source_of.emplace(session.id, session.source_directory);
        }
        for (const RebuiltVersion& version : rebuilt.versions) {
            const auto source = source_of.find(version.session_id);
            if (source == source_of.end()) {
                throw DatabaseError(SQLITE_CONSTRAINT,
                                    "No backup session " + std::to_string(version.session_id));
            }
            record_version({version.relative_path, version.backup_folder, version.file_size,
                            version.modified_date, version.md5_hash, version.modified_ns},
                           version.session_id, source->second);
        }
        if (rebuilt.catalogue_id) {
            db.prepare("UPDATE configuration SET value = ?1 WHERE key = ?2")
                .bind(1, *rebuilt.catalogue_id)
                .bind(2, kCatalogueIdKey)
                .run();
        }
    });
}

}  // namespace kestrova
