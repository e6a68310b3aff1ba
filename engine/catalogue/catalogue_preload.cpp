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

namespace kestrova {
namespace {

// What one pass over all versions tells of one file.
struct FileVersions {
    bool in_source = false;  // a version was recorded by a session of the source
    bool comparable = true;  // every modification value is text
    std::int64_t newest_id = 0;
    std::int64_t newest_size = 0;
    std::string newest_modified;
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

// One sequential pass over the versions instead of a look-up per file. The
// newest version is the catalogue's: greatest modification text, then
// greatest id. Text compares byte by byte as SQLite's default collation
// does; a file with a modification value that is not text is left to the
// catalogue's own ordering (the caller looks it up).
std::unordered_map<std::int64_t, FileVersions> versions_by_file(
    sqlite::Connection& connection, const std::unordered_set<std::int64_t>& source_sessions) {
    auto query = connection.prepare(
        "SELECT file_id, id, session_id, file_size_bytes, modified_date FROM file_versions");
    std::unordered_map<std::int64_t, FileVersions> files;
    while (query.step()) {
        FileVersions& file = files[query.int64("file_id")];
        file.in_source = file.in_source || source_sessions.contains(query.int64("session_id"));
        if (!query.is_text("modified_date")) {
            file.comparable = false;
            continue;
        }
        const std::int64_t id = query.int64("id");
        std::string modified = query.text("modified_date");
        const bool newer = file.newest_id == 0 || modified > file.newest_modified ||
                           (modified == file.newest_modified && id > file.newest_id);
        if (newer) {
            file.newest_id = id;
            file.newest_size = query.int64("file_size_bytes");
            file.newest_modified = std::move(modified);
        }
    }
    return files;
}

}  // namespace

CataloguePreload preload_catalogue(BackupDatabase& db, const std::string& source_directory) {
    CataloguePreload preload;
    sqlite::Connection& connection = db.connection();
    const ReadSnapshot snapshot(connection);

    preload.last_successful = db.get_last_successful_session();
    auto any_file = connection.prepare("SELECT EXISTS (SELECT 1 FROM files)");
    any_file.step();
    preload.catalogue_has_files = any_file.int64_at(0) != 0;
    if (!preload.last_successful || !preload.catalogue_has_files) {
        return preload;
    }

    // The same files as get_all_files(false, source_directory), read with
    // one pass over each table instead of a look-up per file, then put in
    // path order (byte order, as SQLite sorts text).
    const auto versions = versions_by_file(connection, sessions_of(connection, source_directory));
    auto files = connection.prepare("SELECT * FROM files WHERE is_deleted = 0");
    while (files.step()) {
        const auto known = versions.find(files.int64("id"));
        if (known == versions.end() || !known->second.in_source) {
            continue;
        }
        FileRecord file = rows::read_file(files);
        if (known->second.comparable && known->second.newest_id != 0) {
            preload.newest_versions.emplace(
                file.relative_path,
                ScanEntry{known->second.newest_size, known->second.newest_modified});
        }
        preload.previous_files.push_back(std::move(file));
    }
    std::sort(
        preload.previous_files.begin(), preload.previous_files.end(),
        [](const FileRecord& a, const FileRecord& b) { return a.relative_path < b.relative_path; });
    return preload;
}

}  // namespace kestrova
