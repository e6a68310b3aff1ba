#include "engine/catalogue/catalogue_upgrade.h"

#include <string_view>
#include <vector>

#include "engine/catalogue/database_schema.h"
#include "engine/catalogue/database_transaction.h"
#include "engine/catalogue/sqlite_connection.h"

namespace kestrova {

namespace {

std::set<std::string> names_of(sqlite::Connection& db, std::string_view type) {
    auto query = db.prepare("SELECT name FROM sqlite_master WHERE type = ?1");
    query.bind(1, type);
    std::set<std::string> names;
    while (query.step()) {
        names.insert(query.text("name"));
    }
    return names;
}

bool has_column(sqlite::Connection& db, std::string_view table, std::string_view column) {
    auto query = db.prepare("SELECT 1 FROM pragma_table_info(?1) WHERE name = ?2");
    query.bind(1, table);
    query.bind(2, column);
    return query.step();
}

// The name an index statement creates ("... EXISTS name ON ...").
std::string index_name(std::string_view statement) {
    constexpr std::string_view kMarker = "EXISTS ";
    const auto start = statement.find(kMarker) + kMarker.size();
    return std::string(statement.substr(start, statement.find(' ', start) - start));
}

// Versions recorded before the per-source state existed belong to the
// source folder of their session. A file flagged deleted was deleted in the
// source folder whose run flagged it; in the others it is taken as present,
// and their next run sees whether it still is.
void fill_source_files(sqlite::Connection& db) {
    db.execute(
        "INSERT INTO source_files (file_id, source_directory, first_seen_session_id, "
        "last_seen_session_id, is_deleted, deleted_session_id) "
        "SELECT fv.file_id, bs.source_directory, MIN(fv.session_id), MAX(fv.session_id), 0, "
        "NULL FROM file_versions fv JOIN backup_sessions bs ON bs.id = fv.session_id "
        "GROUP BY fv.file_id, bs.source_directory");
    db.execute(
        "UPDATE source_files SET is_deleted = 1, deleted_session_id = ("
        "SELECT f.deleted_session_id FROM files f WHERE f.id = source_files.file_id) "
        "WHERE EXISTS (SELECT 1 FROM files f JOIN backup_sessions bs "
        "ON bs.id = f.deleted_session_id WHERE f.id = source_files.file_id "
        "AND f.is_deleted = 1 AND bs.source_directory = source_files.source_directory "
        "AND f.deleted_session_id >= source_files.last_seen_session_id)");
    // "Current" is the last recorded version of each source folder; before,
    // a file held in two source folders had one current version for both.
    db.execute(
        "UPDATE file_versions SET is_current = (file_versions.id IN ("
        "SELECT MAX(fv.id) FROM file_versions fv JOIN backup_sessions bs "
        "ON bs.id = fv.session_id WHERE fv.file_id = file_versions.file_id "
        "GROUP BY bs.source_directory)) "
        "WHERE file_id IN (SELECT fv.file_id FROM file_versions fv JOIN backup_sessions bs "
        "ON bs.id = fv.session_id GROUP BY fv.file_id "
        "HAVING COUNT(DISTINCT bs.source_directory) > 1)");
}

// The deletions known before the history was kept: the last of each file
// and source folder.
void fill_file_deletions(sqlite::Connection& db) {
    db.execute(
        "INSERT OR IGNORE INTO file_deletions (file_id, source_directory, session_id) "
        "SELECT file_id, source_directory, deleted_session_id FROM source_files "
        "WHERE is_deleted = 1 AND deleted_session_id IS NOT NULL");
}

}  // namespace

void upgrade_catalogue(sqlite::Connection& db, const std::set<std::string>& tables) {
    const std::set<std::string> indexes = names_of(db, "index");
    const bool add_files_failed = !has_column(db, "backup_sessions", "files_failed");
    const bool add_modified_ns = !has_column(db, "file_versions", "modified_ns");
    const bool add_source_files = !tables.contains("source_files");
    const bool add_file_deletions = !tables.contains("file_deletions");
    std::vector<std::string_view> missing_indexes;
    for (const auto statement : schema::kIndexes) {
        if (!indexes.contains(index_name(statement))) {
            missing_indexes.push_back(statement);
        }
    }
    const bool add_source_index = !indexes.contains(index_name(schema::kSourceFilesIndex));
    if (!add_files_failed && !add_modified_ns && !add_source_files && missing_indexes.empty() &&
        !add_source_index && !add_file_deletions) {
        return;
    }
    run_write_operation(db, [&] {
        db.begin_if_needed();
        for (const auto statement : missing_indexes) {
            db.execute(std::string(statement));
        }
        if (add_files_failed) {
            db.execute(std::string(schema::kAddFilesFailed));
        }
        if (add_modified_ns) {
            db.execute(std::string(schema::kAddModifiedNs));
        }
        if (add_source_files) {
            db.execute(std::string(schema::kSourceFilesTable));
            fill_source_files(db);
        }
        if (add_source_index) {
            db.execute(std::string(schema::kSourceFilesIndex));
        }
        if (add_file_deletions) {
            db.execute(std::string(schema::kFileDeletionsTable));
            fill_file_deletions(db);
        }
    });
}

}  // namespace kestrova
