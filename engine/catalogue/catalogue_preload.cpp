// What a backup run reads before it sorts the scanned files.

#include "engine/catalogue/catalogue_preload.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "engine/catalogue/database.h"
#include "engine/catalogue/database_rows.h"
#include "engine/catalogue/read_snapshot.h"
#include "engine/catalogue/sqlite_connection.h"
#include "engine/catalogue/version_order.h"

namespace kestrova {
namespace {

constexpr const char* kSourceSessions =
    "(SELECT id FROM backup_sessions WHERE source_directory = ?1)";

VersionStamp read_stamp(const sqlite::Statement& row) {
    return {row.int64("file_size_bytes"), row.text("modified_date"),
            row.optional_int64("modified_ns"), row.int64("id")};
}

// The version each file backed up from the source folder is compared with
// (its current one), in one sequential pass: each file's versions come with
// that one first.
std::unordered_map<std::int64_t, VersionStamp> current_by_file(
    sqlite::Connection& connection, const std::string& source_directory) {
    auto query = connection.prepare(
        std::string("SELECT fv.id, fv.file_id, fv.file_size_bytes, fv.modified_date, "
                    "fv.modified_ns FROM file_versions fv WHERE fv.session_id IN ") +
        kSourceSessions + " ORDER BY fv.file_id, " + schema::compared_version_first("fv"));
    query.bind(1, source_directory);
    std::unordered_map<std::int64_t, VersionStamp> current;
    while (query.step()) {
        current.try_emplace(query.int64("file_id"), read_stamp(query));
    }
    return current;
}

std::string current_version_sql() {
    return std::string(
               "SELECT fv.id, fv.file_size_bytes, fv.modified_date, fv.modified_ns FROM files f "
               "JOIN file_versions fv ON fv.file_id = f.id WHERE f.relative_path = ?2 "
               "AND fv.session_id IN ") +
           kSourceSessions + " ORDER BY " + schema::compared_version_first("fv") + " LIMIT 1";
}

}  // namespace

CataloguePreload BackupDatabase::preload_for_source(const std::string& source_directory) {
    CataloguePreload preload;
    sqlite::Connection& db = connection();
    const ReadSnapshot snapshot(db);

    preload.last_successful = get_last_successful_session();
    auto any_file = db.prepare("SELECT EXISTS (SELECT 1 FROM files)");
    any_file.step();
    preload.catalogue_has_files = any_file.int64_at(0) != 0;
    if (!preload.last_successful || !preload.catalogue_has_files) {
        return preload;
    }

    // The same files as get_all_files(false, source_directory), with the
    // source folder's own state, read with one pass over each table instead
    // of a look-up per file, then put in path order (byte order, as SQLite
    // sorts text).
    const auto current = current_by_file(db, source_directory);
    auto files = db.prepare(
        "SELECT f.id, f.relative_path, f.filename, f.directory, sf.first_seen_session_id, "
        "sf.last_seen_session_id, sf.is_deleted, sf.deleted_session_id, f.created_at "
        "FROM source_files sf JOIN files f ON f.id = sf.file_id "
        "WHERE sf.source_directory = ?1 AND sf.is_deleted = 0");
    files.bind(1, source_directory);
    while (files.step()) {
        FileRecord file = rows::read_file(files);
        if (const auto known = current.find(file.id); known != current.end()) {
            preload.current_versions.emplace(file.relative_path, known->second);
        }
        preload.previous_files.push_back(std::move(file));
    }
    std::sort(
        preload.previous_files.begin(), preload.previous_files.end(),
        [](const FileRecord& a, const FileRecord& b) { return a.relative_path < b.relative_path; });
    return preload;
}

std::vector<std::optional<VersionStamp>> BackupDatabase::get_current_versions(
    const std::vector<std::string>& relative_paths, const std::string& source_directory) {
    std::vector<std::optional<VersionStamp>> current;
    current.reserve(relative_paths.size());
    sqlite::Connection& db = connection();
    const ReadSnapshot snapshot(db);
    const std::string sql = current_version_sql();
    for (const std::string& relative_path : relative_paths) {
        current.push_back(
            _execute_with_retry("get_file_by_path", [&]() -> std::optional<VersionStamp> {
                auto query = db.prepare(sql);
                query.bind(1, source_directory);
                query.bind(2, relative_path);
                if (!query.step()) {
                    return std::nullopt;
                }
                return read_stamp(query);
            }));
    }
    return current;
}

}  // namespace kestrova
