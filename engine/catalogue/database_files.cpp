// The file index of the catalogue: look-ups and the recording of versions.

#include <chrono>
#include <string_view>

#include "engine/catalogue/database.h"
#include "engine/catalogue/database_rows.h"
#include "engine/catalogue/database_transaction.h"
#include "engine/catalogue/read_snapshot.h"
#include "engine/catalogue/sqlite_connection.h"
#include "engine/catalogue/version_order.h"
#include "platform/path_text.h"

namespace kestrova {

namespace {

// The last component of a relative path and the relative path of its parent
// folder ("" for a file directly in the source folder), split at the byte
// level so that any file name keeps its bytes.
struct PathParts {
    std::string filename;
    std::string directory;
};

PathParts split_relative_path(const std::string& relative_path) {
    const auto last = relative_path.find_last_of(platform::path_separators());
    if (last == std::string::npos) {
        return {relative_path, std::string()};
    }
    return {relative_path.substr(last + 1), relative_path.substr(0, last)};
}

// One column's distinct texts over the sessions of a day.
std::vector<std::string> session_texts_of_day(sqlite::Connection& db, const char* column,
                                              const std::string& backup_date) {
    auto query = db.prepare("SELECT DISTINCT " + std::string(column) +
                            " FROM backup_sessions WHERE backup_date = ?1");
    query.bind(1, backup_date);
    std::vector<std::string> texts;
    while (query.step()) {
        texts.push_back(query.text(column));
    }
    return texts;
}

}  // namespace

// Looks at neither the deleted flag nor any source folder, so a file once flagged deleted is found
// again. record_version relies on this to reuse its row and id.
std::optional<std::int64_t> BackupDatabase::find_file_id(const std::string& relative_path) {
    auto query = connection().prepare("SELECT id FROM files WHERE relative_path = ?1");
    query.bind(1, relative_path);
    if (!query.step()) {
        return std::nullopt;
    }
    return query.int64_at(0);
}

// Turns a session id into the source folder that the per-source statements need. An unknown id
// throws instead of giving an empty text, under which versions would be filed for a source folder
// that does not exist.
std::string BackupDatabase::session_source(std::int64_t session_id) {
    auto query = connection().prepare("SELECT source_directory FROM backup_sessions WHERE id = ?1");
    query.bind(1, session_id);
    if (!query.step()) {
        throw DatabaseError(SQLITE_CONSTRAINT, "No backup session " + std::to_string(session_id));
    }
    return query.text("source_directory");
}

// One file's share of a recording: the file row is created or refreshed,
// the source folder's state of the file is seen and not deleted, the source
// folder's older versions lose the current mark and the new version becomes
// current. Versions of the same path from other source folders keep theirs.
// The caller commits.
std::int64_t BackupDatabase::record_version(const FileEntry& entry, std::int64_t session_id,
                                            const std::string& source_directory) {
    auto& db = connection();
    db.begin_if_needed();
    std::int64_t file_id = 0;
    if (const auto existing = find_file_id(entry.relative_path)) {
        file_id = *existing;
        db.prepare(
              "UPDATE files SET last_seen_session_id = ?1, is_deleted = 0, "
              "deleted_session_id = NULL WHERE id = ?2")
            .bind(1, session_id)
            .bind(2, file_id)
            .run();
        // `+is_current` keeps the planner on the file's own index: the
        // index of the flag holds every current version of the catalogue,
        // and searching it for each recorded file made a run quadratic.
        db.prepare(
              "UPDATE file_versions SET is_current = 0 WHERE file_id = ?1 AND +is_current = 1 "
              "AND session_id IN (SELECT id FROM backup_sessions WHERE source_directory = ?2)")
            .bind(1, file_id)
            .bind(2, source_directory)
            .run();
    } else {
        const auto parts = split_relative_path(entry.relative_path);
        db.prepare(
              "INSERT INTO files (relative_path, filename, directory, first_seen_session_id, "
              "last_seen_session_id) VALUES (?1, ?2, ?3, ?4, ?4)")
            .bind(1, entry.relative_path)
            .bind(2, parts.filename)
            .bind(3, parts.directory)
            .bind(4, session_id)
            .run();
        file_id = db.last_insert_rowid();
    }
    db.prepare(
          "INSERT INTO source_files (file_id, source_directory, first_seen_session_id, "
          "last_seen_session_id, is_deleted) VALUES (?1, ?2, ?3, ?3, 0) "
          "ON CONFLICT (file_id, source_directory) DO UPDATE SET "
          "last_seen_session_id = excluded.last_seen_session_id, is_deleted = 0, "
          "deleted_session_id = NULL")
        .bind(1, file_id)
        .bind(2, source_directory)
        .bind(3, session_id)
        .run();
    auto insert = db.prepare(
        "INSERT INTO file_versions (file_id, session_id, backup_folder, file_size_bytes, "
        "modified_date, md5_hash, is_current, modified_ns) VALUES (?1, ?2, ?3, ?4, ?5, ?6, 1, "
        "?7)");
    insert.bind(1, file_id)
        .bind(2, session_id)
        .bind(3, entry.backup_folder)
        .bind(4, entry.file_size)
        .bind(5, entry.modified_date)
        .bind(6, entry.md5_hash);
    if (entry.modified_ns) {
        insert.bind(7, *entry.modified_ns);
    } else {
        insert.bind_null(7);
    }
    insert.run();
    return file_id;
}

std::optional<FileRecord> BackupDatabase::get_file_by_path(const std::string& relative_path) {
    // Preparing, stepping and reading all happen inside the lambda, so each new attempt starts
    // with a fresh statement. A missing row is an ordinary result and not a failure, so it causes
    // no retry.
    return _execute_with_retry("get_file_by_path", [&]() -> std::optional<FileRecord> {
        auto query = connection().prepare("SELECT * FROM files WHERE relative_path = ?1");
        query.bind(1, relative_path);
        if (!query.step()) {
            return std::nullopt;
        }
        return rows::read_file(query);
    });
}

std::vector<FileVersion> BackupDatabase::get_file_versions(
    std::int64_t file_id, const std::optional<std::string>& source_directory) {
    // The second parameter is used twice: as NULL it switches the source test off, otherwise it
    // limits the versions to sessions of that folder. The join also supplies backup_date, which
    // the version row itself does not hold.
    auto query = connection().prepare(
        "SELECT fv.*, bs.backup_date FROM file_versions fv "
        "JOIN backup_sessions bs ON fv.session_id = bs.id "
        "WHERE fv.file_id = ?1 AND (?2 IS NULL OR bs.source_directory = ?2) ORDER BY " +
        schema::newest_version_first("fv"));
    query.bind(1, file_id);
    query.bind(2, source_directory);
    std::vector<FileVersion> versions;
    while (query.step()) {
        versions.push_back(rows::read_version(query));
    }
    return versions;
}

std::vector<FileRecord> BackupDatabase::get_all_files(
    bool include_deleted, const std::optional<std::string>& source_directory) {
    std::string sql;
    if (source_directory) {
        // Seen and deleted as that source folder knows the file.
        sql =
            "SELECT f.id, f.relative_path, f.filename, f.directory, "
            "sf.first_seen_session_id, sf.last_seen_session_id, sf.is_deleted, "
            "sf.deleted_session_id, f.created_at FROM files f "
            "JOIN source_files sf ON sf.file_id = f.id AND sf.source_directory = ?1";
        // The flag tested is the source folder's own. A file deleted in one folder but still held
        // by another is left out for the first and listed for the second.
        if (!include_deleted) {
            sql += " WHERE sf.is_deleted = 0";
        }
    } else {
        sql = "SELECT f.* FROM files f";
        if (!include_deleted) {
            sql += " WHERE f.is_deleted = 0";
        }
    }
    sql += " ORDER BY f.relative_path ASC";

    auto query = connection().prepare(sql);
    // Only the statement with the join has a parameter; binding one to the other statement would
    // be a range error in SQLite.
    if (source_directory) {
        query.bind(1, *source_directory);
    }
    std::vector<FileRecord> files;
    while (query.step()) {
        files.push_back(rows::read_file(query));
    }
    return files;
}

void BackupDatabase::batch_add_files_incremental(const std::vector<FileEntry>& files_data,
                                                 std::int64_t session_id, int commit_every,
                                                 const std::function<bool()>& hurry) {
    if (files_data.empty()) {
        return;
    }
    auto& db = connection();
    run_write_operation(db, [&] {
        std::size_t recorded = 0;
        bool hurried = false;
        const std::string source_directory = session_source(session_id);
        for (const auto& entry : files_data) {
            record_version(entry, session_id, source_directory);
            ++recorded;
            if (commit_every > 0 && !hurried &&
                recorded % static_cast<std::size_t>(commit_every) == 0) {
                db.commit();
                hurried = hurry && hurry();
            }
        }
    });
}

void BackupDatabase::batch_add_files_timed(const std::vector<FileEntry>& files_data,
                                           std::int64_t session_id,
                                           std::chrono::milliseconds commit_after,
                                           const std::function<bool()>& hurry) {
    if (files_data.empty()) {
        return;
    }
    using Clock = std::chrono::steady_clock;
    auto& db = connection();
    run_write_operation(db, [&] {
        bool hurried = false;
        const std::string source_directory = session_source(session_id);
        auto began = Clock::now();
        for (const auto& entry : files_data) {
            record_version(entry, session_id, source_directory);
            if (!hurried && std::chrono::duration_cast<std::chrono::milliseconds>(
                                Clock::now() - began) >= commit_after) {
                db.commit();
                hurried = hurry && hurry();
                began = Clock::now();
            }
        }
    });
}

void BackupDatabase::batch_add_files(const std::vector<FileEntry>& files_data,
                                     std::int64_t session_id) {
    if (files_data.empty()) {
        return;
    }
    // Entry by entry inside one transaction: the same rows and ids as
    // refreshing the known files first and inserting the new ones after,
    // and a path listed twice still leaves exactly one current version.
    auto& db = connection();
    // No commit happens inside the loop, so a failure at any entry leaves none of the list
    // recorded.
    run_write_operation(db, [&] {
        const std::string source_directory = session_source(session_id);
        for (const auto& entry : files_data) {
            record_version(entry, session_id, source_directory);
        }
    });
}

std::int64_t BackupDatabase::add_or_update_file(const std::string& relative_path,
                                                std::int64_t session_id,
                                                const std::string& backup_folder,
                                                std::int64_t file_size,
                                                const std::string& modified_date,
                                                const std::optional<std::string>& md5_hash) {
    auto& db = connection();
    return run_write_operation(db, [&] {
        // The empty last field leaves the exact modification time unset, so the version is stored
        // with NULL there.
        return record_version(
            FileEntry{relative_path, backup_folder, file_size, modified_date, md5_hash, {}},
            session_id, session_source(session_id));
    });
}

void BackupDatabase::mark_file_as_deleted(const std::string& relative_path,
                                          std::int64_t session_id) {
    auto& db = connection();
    run_write_operation(db, [&] {
        const auto file_id = find_file_id(relative_path);
        if (!file_id) {
            return;
        }
        db.begin_if_needed();
        db.prepare(
              "UPDATE source_files SET is_deleted = 1, deleted_session_id = ?1 "
              "WHERE file_id = ?2 AND source_directory = ?3")
            .bind(1, session_id)
            .bind(2, *file_id)
            .bind(3, session_source(session_id))
            .run();
        db.prepare(
              "INSERT OR IGNORE INTO file_deletions (file_id, source_directory, session_id) "
              "SELECT file_id, source_directory, ?1 FROM source_files "
              "WHERE file_id = ?2 AND source_directory = ?3")
            .bind(1, session_id)
            .bind(2, *file_id)
            .bind(3, session_source(session_id))
            .run();
        // The shared row reads deleted once no source folder holds the file.
        db.prepare(
              "UPDATE files SET is_deleted = 1, deleted_session_id = ?1 WHERE id = ?2 AND "
              "NOT EXISTS (SELECT 1 FROM source_files WHERE file_id = ?2 AND is_deleted = 0)")
            .bind(1, session_id)
            .bind(2, *file_id)
            .run();
    });
}

void BackupDatabase::record_returned_files(const std::vector<std::int64_t>& version_ids,
                                           std::int64_t session_id) {
    if (version_ids.empty()) {
        return;
    }
    auto& db = connection();
    run_write_operation(db, [&] {
        db.begin_if_needed();
        const std::string source_directory = session_source(session_id);
        for (const std::int64_t version_id : version_ids) {
            auto query = db.prepare(
                "SELECT f.relative_path, fv.backup_folder, fv.file_size_bytes, fv.modified_date, "
                "fv.md5_hash, fv.modified_ns FROM file_versions fv "
                "JOIN files f ON f.id = fv.file_id "
                "JOIN backup_sessions bs ON bs.id = fv.session_id "
                "JOIN source_files sf ON sf.file_id = fv.file_id "
                "AND sf.source_directory = bs.source_directory "
                "WHERE fv.id = ?1 AND bs.source_directory = ?2 AND sf.is_deleted = 1");
            query.bind(1, version_id).bind(2, source_directory);
            if (!query.step()) {
                continue;
            }
            FileEntry entry{query.text("relative_path"),     query.text("backup_folder"),
                            query.int64("file_size_bytes"),  query.text("modified_date"),
                            query.optional_text("md5_hash"), query.optional_int64("modified_ns")};
            query.reset();
            record_version(entry, session_id, source_directory);
        }
    });
}

std::vector<ReturnedFile> BackupDatabase::get_returned_files(
    const std::vector<std::int64_t>& version_ids, const std::string& source_directory) {
    std::vector<ReturnedFile> returned;
    auto& db = connection();
    const ReadSnapshot snapshot(db);
    for (const std::int64_t version_id : version_ids) {
        auto found = _execute_with_retry("get_returned_file", [&]() -> std::optional<ReturnedFile> {
            auto query = db.prepare(
                "SELECT f.relative_path, fv.md5_hash FROM file_versions fv "
                "JOIN files f ON f.id = fv.file_id "
                "JOIN source_files sf ON sf.file_id = fv.file_id AND sf.source_directory = ?2 "
                "WHERE fv.id = ?1 AND sf.is_deleted = 1");
            query.bind(1, version_id).bind(2, source_directory);
            if (!query.step()) {
                return std::nullopt;
            }
            return ReturnedFile{version_id, query.text("relative_path"),
                                query.optional_text("md5_hash")};
        });
        if (found) {
            returned.push_back(std::move(*found));
        }
    }
    return returned;
}

std::vector<std::string> BackupDatabase::get_source_directories_of(
    const std::string& relative_path) {
    // The deleted flag is not tested, so a source folder that has since lost the file is still
    // named; its stored versions remain.
    auto query = connection().prepare(
        "SELECT sf.source_directory FROM files f JOIN source_files sf ON sf.file_id = f.id "
        "WHERE f.relative_path = ?1 ORDER BY sf.source_directory");
    query.bind(1, relative_path);
    std::vector<std::string> sources;
    while (query.step()) {
        sources.push_back(query.text("source_directory"));
    }
    return sources;
}

void BackupDatabase::fill_exact_times(const std::vector<ExactTimeFill>& fills) {
    if (fills.empty()) {
        return;
    }
    auto& db = connection();
    run_write_operation(db, [&] {
        // One transaction covers the whole list, so either all times are filled in or none. The
        // update does not check that a time is still missing: the caller must pass only versions
        // that have none.
        db.begin_if_needed();
        for (const auto& fill : fills) {
            db.prepare("UPDATE file_versions SET modified_ns = ?1 WHERE id = ?2")
                .bind(1, fill.modified_ns)
                .bind(2, fill.version_id)
                .run();
        }
    });
}

bool BackupDatabase::names_copy_below(const std::vector<std::string>& dated_folders,
                                      const std::string& path_below) {
    const std::string_view separators = platform::path_separators();
    for (std::size_t split = path_below.find_first_of(separators); split != std::string::npos;
         split = path_below.find_first_of(separators, split + 1)) {
        const std::string folder_below = path_below.substr(0, split);
        const std::string relative_path = path_below.substr(split + 1);
        for (const std::string& dated : dated_folders) {
            if (is_recorded_copy(dated + std::string(1, separators.front()) + folder_below,
                                 relative_path)) {
                return true;
            }
        }
    }
    return false;
}

std::vector<std::string> BackupDatabase::get_source_directories() {
    auto query = connection().prepare(
        "SELECT DISTINCT source_directory FROM source_files ORDER BY source_directory");
    std::vector<std::string> sources;
    while (query.step()) {
        sources.push_back(query.text("source_directory"));
    }
    return sources;
}

std::vector<std::string> BackupDatabase::get_dated_folders_of(const std::string& backup_date) {
    return session_texts_of_day(connection(), "backup_folder", backup_date);
}

std::vector<std::string> BackupDatabase::get_source_folders_of(const std::string& backup_date) {
    return session_texts_of_day(connection(), "source_directory", backup_date);
}

bool BackupDatabase::is_recorded_copy(const std::string& backup_folder,
                                      const std::string& relative_path) {
    // Any version counts, current or not, and so does a file flagged deleted, because the question
    // is only whether the catalogue names that copy. One matching row is enough to answer it.
    auto query = connection().prepare(
        "SELECT 1 FROM files f JOIN file_versions fv ON fv.file_id = f.id "
        "WHERE f.relative_path = ?1 AND fv.backup_folder = ?2 LIMIT 1");
    query.bind(1, relative_path);
    query.bind(2, backup_folder);
    return query.step();
}

std::vector<FailedCopy> BackupDatabase::get_failed_copies_of_completed_sessions(
    const std::string& error_message) {
    // The error text must match in full. A file that failed the same way in several completed
    // sessions with the same backup folder and source folder is answered once.
    auto query = connection().prepare(
        "SELECT DISTINCT bs.backup_folder, bs.source_directory, ff.file_path "
        "FROM failed_files ff JOIN backup_sessions bs ON ff.session_id = bs.id "
        "WHERE bs.status = 'completed' AND ff.error_message = ?1 "
        "ORDER BY bs.backup_folder, bs.source_directory, ff.file_path");
    query.bind(1, error_message);
    std::vector<FailedCopy> copies;
    while (query.step()) {
        copies.push_back(
            {query.text("backup_folder"), query.text("source_directory"), query.text("file_path")});
    }
    return copies;
}

}  // namespace kestrova
