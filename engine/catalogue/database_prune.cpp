// What retention reads of the catalogue, and the removal of versions.

#include <set>
#include <utility>

#include "engine/catalogue/database.h"
#include "engine/catalogue/database_transaction.h"
#include "engine/catalogue/read_snapshot.h"
#include "engine/catalogue/sqlite_connection.h"
#include "engine/catalogue/version_order.h"

namespace kestrova {

void BackupDatabase::visit_versions_for_retention(
    const std::function<void(const RetentionCandidate&)>& visit) {
    sqlite::Connection& db = connection();
    const ReadSnapshot snapshot(db);
    // A version without a source_files row (none should lack one) counts as
    // a version of a file that still exists.
    auto query = db.prepare(
        "SELECT fv.id AS version_id, fv.file_id, f.relative_path, bs.source_directory, "
        "fv.backup_folder, bs.backup_date, fv.file_size_bytes, bs.created_at, fv.is_current, "
        "ROW_NUMBER() OVER (PARTITION BY fv.file_id, bs.source_directory ORDER BY " +
        schema::newest_version_first("fv") +
        ") AS newest_rank, "
        "COALESCE(sf.is_deleted, 0) AS file_deleted, ds.created_at AS deleted_at "
        "FROM file_versions fv JOIN files f ON f.id = fv.file_id "
        "JOIN backup_sessions bs ON bs.id = fv.session_id "
        "LEFT JOIN source_files sf ON sf.file_id = fv.file_id "
        "AND sf.source_directory = bs.source_directory "
        "LEFT JOIN backup_sessions ds ON ds.id = sf.deleted_session_id "
        "ORDER BY f.relative_path, bs.source_directory, fv.id");
    RetentionCandidate candidate;
    while (query.step()) {
        candidate.version_id = query.int64("version_id");
        candidate.file_id = query.int64("file_id");
        candidate.relative_path = query.text("relative_path");
        candidate.source_directory = query.text("source_directory");
        candidate.backup_folder = query.text("backup_folder");
        candidate.backup_date = query.text("backup_date");
        candidate.file_size_bytes = query.int64("file_size_bytes");
        candidate.session_started_at = query.optional_text("created_at").value_or("");
        candidate.is_newest = query.int64("newest_rank") == 1;
        candidate.is_current = query.int64("is_current") != 0;
        candidate.file_deleted = query.int64("file_deleted") != 0;
        candidate.deleted_at = query.optional_text("deleted_at");
        visit(candidate);
    }
}

void BackupDatabase::visit_version_copies(const std::function<void(const VersionCopy&)>& visit) {
    sqlite::Connection& db = connection();
    const ReadSnapshot snapshot(db);
    auto query = db.prepare(
        "SELECT fv.id, fv.backup_folder, f.relative_path FROM file_versions fv "
        "JOIN files f ON f.id = fv.file_id");
    VersionCopy copy;
    while (query.step()) {
        copy.version_id = query.int64("id");
        copy.backup_folder = query.text("backup_folder");
        copy.relative_path = query.text("relative_path");
        visit(copy);
    }
}

void BackupDatabase::remove_versions(const std::vector<std::int64_t>& version_ids,
                                     const std::function<void()>& before_commit) {
    auto& db = connection();
    run_write_operation(db, [&] {
        db.begin_if_needed();
        // What each version leaves behind once it is gone: its file, and
        // its file in its source folder.
        std::set<std::pair<std::int64_t, std::string>> file_sources;
        for (const std::int64_t id : version_ids) {
            auto owner = db.prepare(
                "SELECT fv.file_id, bs.source_directory FROM file_versions fv "
                "JOIN backup_sessions bs ON bs.id = fv.session_id WHERE fv.id = ?1");
            owner.bind(1, id);
            if (owner.step()) {
                file_sources.emplace(owner.int64("file_id"), owner.text("source_directory"));
            }
            owner.reset();
            db.prepare("DELETE FROM file_versions WHERE id = ?1").bind(1, id).run();
        }
        for (const auto& [file_id, source] : file_sources) {
            db.prepare(
                  "DELETE FROM source_files WHERE file_id = ?1 AND source_directory = ?2 AND "
                  "NOT EXISTS (SELECT 1 FROM file_versions fv JOIN backup_sessions bs ON "
                  "bs.id = fv.session_id WHERE fv.file_id = ?1 AND bs.source_directory = ?2)")
                .bind(1, file_id)
                .bind(2, source)
                .run();
            // The deletions found of a file that its source folder no longer
            // knows would tell nothing and only be met again by a folder
            // restore.
            db.prepare(
                  "DELETE FROM file_deletions WHERE file_id = ?1 AND source_directory = ?2 AND "
                  "NOT EXISTS (SELECT 1 FROM source_files WHERE file_id = ?1 AND "
                  "source_directory = ?2)")
                .bind(1, file_id)
                .bind(2, source)
                .run();
        }
        std::set<std::int64_t> files;
        for (const auto& file_source : file_sources) {
            files.insert(file_source.first);
        }
        for (const std::int64_t file_id : files) {
            db.prepare(
                  "DELETE FROM files WHERE id = ?1 AND "
                  "NOT EXISTS (SELECT 1 FROM file_versions WHERE file_id = ?1)")
                .bind(1, file_id)
                .run();
        }
        if (before_commit) {
            before_commit();
        }
    });
}

}  // namespace kestrova
