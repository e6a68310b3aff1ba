// The file index of the catalogue: look-ups and the recording of versions.

#include <string_view>

#include "engine/catalogue/database.h"
#include "engine/catalogue/database_rows.h"
#include "engine/catalogue/database_transaction.h"
#include "engine/catalogue/sqlite_connection.h"
#include "engine/catalogue/version_order.h"

namespace kestrova {

namespace {

#ifdef _WIN32
constexpr std::string_view kSeparators = "\\/";
#else
constexpr std::string_view kSeparators = "/";
#endif

// The last component of a relative path and the relative path of its parent
// folder ("" for a file directly in the source folder), split at the byte
// level so that any file name keeps its bytes.
struct PathParts {
    std::string filename;
    std::string directory;
};

PathParts split_relative_path(const std::string& relative_path) {
    const auto last = relative_path.find_last_of(kSeparators);
    if (last == std::string::npos) {
        return {relative_path, std::string()};
    }
    return {relative_path.substr(last + 1), relative_path.substr(0, last)};
}

}  // namespace

std::optional<std::int64_t> BackupDatabase::find_file_id(const std::string& relative_path) {
    auto query = connection().prepare("SELECT id FROM files WHERE relative_path = ?1");
    query.bind(1, relative_path);
    if (!query.step()) {
        return std::nullopt;
    }
    return query.int64_at(0);
}

// One file's share of a recording: the file row is created or refreshed, its
// older versions lose the current mark and the new version becomes current.
// The caller commits.
std::int64_t BackupDatabase::record_version(const FileEntry& entry, std::int64_t session_id) {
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
        db.prepare("UPDATE file_versions SET is_current = 0 WHERE file_id = ?1")
            .bind(1, file_id)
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
          "INSERT INTO file_versions (file_id, session_id, backup_folder, file_size_bytes, "
          "modified_date, md5_hash, is_current) VALUES (?1, ?2, ?3, ?4, ?5, ?6, 1)")
        .bind(1, file_id)
        .bind(2, session_id)
        .bind(3, entry.backup_folder)
        .bind(4, entry.file_size)
        .bind(5, entry.modified_date)
        .bind(6, entry.md5_hash)
        .run();
    return file_id;
}

std::optional<FileRecord> BackupDatabase::get_file_by_path(const std::string& relative_path) {
    return _execute_with_retry("get_file_by_path", [&]() -> std::optional<FileRecord> {
        auto query = connection().prepare("SELECT * FROM files WHERE relative_path = ?1");
        query.bind(1, relative_path);
        if (!query.step()) {
            return std::nullopt;
        }
        return rows::read_file(query);
    });
}

std::vector<FileVersion> BackupDatabase::get_file_versions(std::int64_t file_id) {
    auto query = connection().prepare(
        "SELECT fv.*, bs.backup_date FROM file_versions fv "
        "JOIN backup_sessions bs ON fv.session_id = bs.id "
        "WHERE fv.file_id = ?1 ORDER BY " +
        schema::newest_version_first("fv"));
    query.bind(1, file_id);
    std::vector<FileVersion> versions;
    while (query.step()) {
        versions.push_back(rows::read_version(query));
    }
    return versions;
}

std::vector<FileRecord> BackupDatabase::get_all_files(
    bool include_deleted, const std::optional<std::string>& source_directory) {
    std::string sql = "SELECT f.* FROM files f";
    std::string condition;
    if (!include_deleted) {
        condition = "f.is_deleted = 0";
    }
    if (source_directory) {
        if (!condition.empty()) {
            condition += " AND ";
        }
        // The source's sessions are found once, not joined again for every
        // version of every file.
        condition +=
            "EXISTS (SELECT 1 FROM file_versions fv WHERE fv.file_id = f.id AND "
            "fv.session_id IN (SELECT id FROM backup_sessions WHERE source_directory = ?1))";
    }
    if (!condition.empty()) {
        sql += " WHERE " + condition;
    }
    sql += " ORDER BY f.relative_path ASC";

    auto query = connection().prepare(sql);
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
                                                 std::int64_t session_id, int commit_every) {
    if (files_data.empty()) {
        return;
    }
    auto& db = connection();
    run_write_operation(db, [&] {
        std::size_t recorded = 0;
        for (const auto& entry : files_data) {
            record_version(entry, session_id);
            ++recorded;
            if (commit_every > 0 && recorded % static_cast<std::size_t>(commit_every) == 0) {
                db.commit();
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
    run_write_operation(db, [&] {
        for (const auto& entry : files_data) {
            record_version(entry, session_id);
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
        return record_version(
            FileEntry{relative_path, backup_folder, file_size, modified_date, md5_hash},
            session_id);
    });
}

void BackupDatabase::mark_file_as_deleted(const std::string& relative_path,
                                          std::int64_t session_id) {
    auto& db = connection();
    run_write_operation(db, [&] {
        db.begin_if_needed();
        db.prepare(
              "UPDATE files SET is_deleted = 1, deleted_session_id = ?1 "
              "WHERE relative_path = ?2")
            .bind(1, session_id)
            .bind(2, relative_path)
            .run();
    });
}

bool BackupDatabase::is_recorded_copy(const std::string& backup_folder,
                                      const std::string& relative_path) {
    auto query = connection().prepare(
        "SELECT 1 FROM files f JOIN file_versions fv ON fv.file_id = f.id "
        "WHERE f.relative_path = ?1 AND fv.backup_folder = ?2 LIMIT 1");
    query.bind(1, relative_path);
    query.bind(2, backup_folder);
    return query.step();
}

std::vector<FailedCopy> BackupDatabase::get_failed_copies_of_completed_sessions(
    const std::string& error_message) {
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
