// What a backup run reads before it sorts the scanned files.

#include "engine/catalogue/catalogue_preload.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/catalogue/database.h"
#include "engine/catalogue/read_snapshot.h"
#include "engine/catalogue/sqlite_connection.h"
#include "engine/catalogue/version_order.h"

namespace kestrova {
namespace {

// Fixes ?1 as the source folder in every statement built from it, so a statement's own parameters
// start at ?2, as the path does in newest_version_sql.
constexpr const char* kSourceSessions =
    "(SELECT id FROM backup_sessions WHERE source_directory = ?1)";

// Needs a row already stepped to, whose statement selects these four columns under these names;
// modified_ns may be NULL.
VersionStamp read_stamp(const sqlite::Statement& row) {
    return {row.int64("file_size_bytes"), row.text("modified_date"),
            row.optional_int64("modified_ns"), row.int64("id")};
}

// Gives each file of `files` (ascending file ids) the version it is compared
// with (its current one) in one sequential pass over the source folder's
// versions, ordered by file and with each file's current version first: a
// merge of two ordered lists, with no table of a million entries between.
void fill_current_versions(sqlite::Connection& connection, const std::string& source_directory,
                           KnownFiles& files) {
    auto query = connection.prepare(
        std::string("SELECT fv.file_id, fv.id, fv.file_size_bytes, fv.modified_date, "
                    "fv.modified_ns FROM file_versions fv WHERE fv.session_id IN ") +
        kSourceSessions + " ORDER BY fv.file_id, " + schema::compared_version_first("fv"));
    query.bind(1, source_directory);
    std::size_t next = 0;
    std::optional<std::int64_t> last_file;
    while (next < files.size() && query.step()) {
        const std::int64_t file_id = query.int64_at(0);
        if (file_id == last_file) {
            continue;  // an older version of the file just given its current one
        }
        last_file = file_id;
        while (next < files.size() && files.file_id(next) < file_id) {
            ++next;  // a file without a version of this source folder
        }
        if (next < files.size() && files.file_id(next) == file_id) {
            files.set_current(next,
                              {query.int64_at(2), query.text_view_at(3),
                               query.is_null_at(4) ? std::nullopt
                                                   : std::optional<std::int64_t>(query.int64_at(4)),
                               query.int64_at(1)});
            ++next;
        }
    }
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

    // The same files as get_all_files(false, source_directory), read with
    // one pass over each table instead of a look-up per file. In file id
    // order, which the source_files table's key gives without a sort, and
    // which the versions' pass merges with.
    auto files = db.prepare(
        "SELECT sf.file_id, f.relative_path FROM source_files sf JOIN files f ON f.id = "
        "sf.file_id WHERE sf.source_directory = ?1 AND sf.is_deleted = 0 ORDER BY sf.file_id");
    files.bind(1, source_directory);
    while (files.step()) {
        preload.previous_files.add(files.int64_at(0), files.text_view_at(1));
    }
    fill_current_versions(db, source_directory, preload.previous_files);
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
