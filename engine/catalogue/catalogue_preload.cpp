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

// What one pass over all versions tells of one file.
struct FileVersions {
    bool in_source = false;  // a version was recorded by a session of the source
    VersionStamp newest;
};

std::unordered_set<std::int64_t> sessions_of(sqlite::Connection& connection,
                                             const std::string& source_directory) {
    auto query = connection.prepare("SELECT id FROM backup_sessions WHERE source_directory = ?1");
    query.bind(1, source_directory);
    std::unordered_set<std::int64_t> sessions;
    while (query.step()) {
        sessions.insert(query.int64_at(0));
    }
    return sessions;
}

// One sequential pass over the versions instead of a look-up per file,
// each file's versions newest first, so the first row of a file is its
// newest version.
std::unordered_map<std::int64_t, FileVersions> versions_by_file(
    sqlite::Connection& connection, const std::unordered_set<std::int64_t>& source_sessions) {
    auto query = connection.prepare(
        "SELECT fv.file_id, fv.session_id, fv.file_size_bytes, fv.modified_date "
        "FROM file_versions fv ORDER BY fv.file_id, " +
        schema::newest_version_first("fv"));
    std::unordered_map<std::int64_t, FileVersions> files;
    while (query.step()) {
        const auto [found, first] = files.try_emplace(query.int64_at(0));
        FileVersions& file = found->second;
        file.in_source = file.in_source || source_sessions.contains(query.int64_at(1));
        if (first) {
            file.newest = {query.int64_at(2), query.text("modified_date")};
        }
    }
    return files;
}

std::string newest_version_sql() {
    return "SELECT fv.file_size_bytes, fv.modified_date FROM files f "
           "JOIN file_versions fv ON fv.file_id = f.id WHERE f.relative_path = ?1 "
           "ORDER BY " +
           schema::newest_version_first("fv") + " LIMIT 1";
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

    // The same files as get_all_files(false, source_directory), read with
    // one pass over each table instead of a look-up per file, then put in
    // path order (byte order, as SQLite sorts text).
    const auto versions = versions_by_file(db, sessions_of(db, source_directory));
    auto files = db.prepare("SELECT * FROM files WHERE is_deleted = 0");
    while (files.step()) {
        const auto known = versions.find(files.int64("id"));
        if (known == versions.end() || !known->second.in_source) {
            continue;
        }
        FileRecord file = rows::read_file(files);
        preload.newest_versions.emplace(file.relative_path, known->second.newest);
        preload.previous_files.push_back(std::move(file));
    }
    std::sort(
        preload.previous_files.begin(), preload.previous_files.end(),
        [](const FileRecord& a, const FileRecord& b) { return a.relative_path < b.relative_path; });
    return preload;
}

std::vector<std::optional<VersionStamp>> BackupDatabase::get_newest_versions(
    const std::vector<std::string>& relative_paths) {
    std::vector<std::optional<VersionStamp>> newest;
    newest.reserve(relative_paths.size());
    sqlite::Connection& db = connection();
    const ReadSnapshot snapshot(db);
    const std::string sql = newest_version_sql();
    for (const std::string& relative_path : relative_paths) {
        newest.push_back(
            _execute_with_retry("get_file_by_path", [&]() -> std::optional<VersionStamp> {
                auto query = db.prepare(sql);
                query.bind(1, relative_path);
                if (!query.step()) {
                    return std::nullopt;
                }
                return VersionStamp{query.int64_at(0), query.text("modified_date")};
            }));
    }
    return newest;
}

}  // namespace kestrova
