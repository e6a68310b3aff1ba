// Session lifecycle and failed files of the catalogue.

#include "engine/catalogue/database.h"
#include "engine/catalogue/database_rows.h"
#include "engine/catalogue/database_transaction.h"
#include "engine/catalogue/sqlite_connection.h"

namespace kestrova {

// The counters and created_at are left to the table's defaults. The session is listed by
// get_incomplete_sessions until it is completed, failed or marked as interrupted, each of which
// needs the id returned here.
std::int64_t BackupDatabase::create_backup_session(const std::string& backup_date,
                                                   const std::string& backup_folder,
                                                   const std::string& source_directory) {
    auto& db = connection();
    return run_write_operation(db, [&] {
        db.begin_if_needed();
        db.prepare(
              "INSERT INTO backup_sessions (backup_date, backup_folder, source_directory, status) "
              "VALUES (?1, ?2, ?3, 'in_progress')")
            .bind(1, backup_date)
            .bind(2, backup_folder)
            .bind(3, source_directory)
            .run();
        // Read before anything else is inserted on this connection, as another insert would
        // replace the value.
        return db.last_insert_rowid();
    });
}

// An id without a row gives nullopt, so callers can tell a missing session from one whose counters
// are all 0.
std::optional<BackupSession> BackupDatabase::get_backup_session(std::int64_t session_id) {
    auto query = connection().prepare("SELECT * FROM backup_sessions WHERE id = ?1");
    query.bind(1, session_id);
    if (!query.step()) {
        return std::nullopt;
    }
    return rows::read_session(query);
}

// Status, counters and end time change in one UPDATE, so no reader finds a completed session with
// its counters still missing. files_failed is taken from the stats as given, not counted from the
// failed_files rows. An id without a row changes nothing.
void BackupDatabase::complete_backup_session(std::int64_t session_id, const SessionStats& stats) {
    auto& db = connection();
    run_write_operation(db, [&] {
        db.begin_if_needed();
        db.prepare(
              "UPDATE backup_sessions SET status = 'completed', files_added = ?1, "
              "files_modified = ?2, files_deleted = ?3, files_unchanged = ?4, files_failed = ?5, "
              "total_size_bytes = ?6, backup_duration_seconds = ?7, "
              "completed_at = CURRENT_TIMESTAMP WHERE id = ?8")
            .bind(1, stats.files_added)
            .bind(2, stats.files_modified)
            .bind(3, stats.files_deleted)
            .bind(4, stats.files_unchanged)
            .bind(5, stats.files_failed)
            .bind(6, stats.total_size_bytes)
            .bind(7, stats.backup_duration_seconds)
            .bind(8, session_id)
            .run();
    });
}

// Leaves the counters alone, so a session failed straight after its creation keeps zeros.
// completed_at is set here as well: it marks the end of a run, and only the status tells whether
// the run succeeded.
void BackupDatabase::fail_backup_session(std::int64_t session_id,
                                         const std::string& error_message) {
    auto& db = connection();
    run_write_operation(db, [&] {
        db.begin_if_needed();
        db.prepare(
              "UPDATE backup_sessions SET status = 'failed', error_message = ?1, "
              "completed_at = CURRENT_TIMESTAMP WHERE id = ?2")
            .bind(1, error_message)
            .bind(2, session_id)
            .run();
    });
}

bool BackupDatabase::session_holds_versions(std::int64_t session_id) {
    return _execute_with_retry("session_holds_versions", [&] {
        auto query =
            connection().prepare("SELECT 1 FROM file_versions WHERE session_id = ?1 LIMIT 1");
        query.bind(1, session_id);
        return query.step();
    });
}

void BackupDatabase::count_recorded_versions(std::int64_t session_id) {
    auto& db = connection();
    // A version is an added file's when no earlier version of the same
    // source folder precedes it.
    static constexpr const char* kEarlier =
        "SELECT 1 FROM file_versions p JOIN backup_sessions ps ON ps.id = p.session_id "
        "WHERE p.file_id = fv.file_id AND p.id < fv.id AND "
        "ps.source_directory = backup_sessions.source_directory";
    const std::string sql =
        std::string(
            "UPDATE backup_sessions SET "
            "files_added = (SELECT COUNT(*) FROM file_versions fv WHERE fv.session_id = ?1 "
            "AND NOT EXISTS (") +
        kEarlier +
        ")), files_modified = (SELECT COUNT(*) FROM file_versions fv WHERE fv.session_id = ?1 "
        "AND EXISTS (" +
        kEarlier +
        ")), total_size_bytes = (SELECT COALESCE(SUM(file_size_bytes), 0) FROM file_versions "
        "WHERE session_id = ?1) WHERE id = ?1";
    run_write_operation(db, [&] {
        db.begin_if_needed();
        db.prepare(sql).bind(1, session_id).run();
    });
}

// Selects by status alone, which cannot tell a run that died from one still at work. A caller has
// to know that no backup is running before it treats these sessions as abandoned.
std::vector<BackupSession> BackupDatabase::get_incomplete_sessions() {
    // created_at has whole-second resolution; the id orders sessions
    // created within the same second.
    auto query = connection().prepare(
        "SELECT * FROM backup_sessions WHERE status = 'in_progress' "
        "ORDER BY created_at DESC, id DESC");
    std::vector<BackupSession> sessions;
    while (query.step()) {
        sessions.push_back(rows::read_session(query));
    }
    return sessions;
}

// Takes the session off the list of get_incomplete_sessions. Unlike fail_backup_session it writes
// no error_message, and completed_at receives the time of marking, not the moment the run stopped.
void BackupDatabase::mark_session_as_interrupted(std::int64_t session_id) {
    auto& db = connection();
    run_write_operation(db, [&] {
        db.begin_if_needed();
        db.prepare(
              "UPDATE backup_sessions SET status = 'interrupted', "
              "completed_at = CURRENT_TIMESTAMP WHERE id = ?1")
            .bind(1, session_id)
            .run();
    });
}

// Newest means created last, not finished last: of a session created at 10:00 and completed at
// 12:00 and one created at 11:00 and completed at 11:30, the second is returned.
// get_backup_statistics orders the same way for last_backup_date, so the two agree.
std::optional<BackupSession> BackupDatabase::get_last_successful_session() {
    auto query = connection().prepare(
        "SELECT * FROM backup_sessions WHERE status = 'completed' "
        "ORDER BY created_at DESC, id DESC LIMIT 1");
    if (!query.step()) {
        return std::nullopt;
    }
    return rows::read_session(query);
}

// Passes a list of one to the batch method, so there is a single place that writes these rows.
void BackupDatabase::add_failed_file(std::int64_t session_id, const std::string& file_path,
                                     const std::string& error_message) {
    batch_add_failed_files(session_id, {FailedFileEntry{file_path, error_message}});
}

void BackupDatabase::batch_add_failed_files(std::int64_t session_id,
                                            const std::vector<FailedFileEntry>& failed_files) {
    // Leaves before begin_if_needed, so a run without failures does not open a transaction for
    // nothing.
    if (failed_files.empty()) {
        return;
    }
    auto& db = connection();
    run_write_operation(db, [&] {
        db.begin_if_needed();
        // The table has no unique key on session and path, so a path given twice is stored as two
        // rows.
        for (const auto& failed : failed_files) {
            db.prepare(
                  "INSERT INTO failed_files (session_id, file_path, error_message) "
                  "VALUES (?1, ?2, ?3)")
                .bind(1, session_id)
                .bind(2, failed.path)
                .bind(3, failed.error)
                .run();
        }
    });
}

// Paths sort by SQLite's default byte order, so "Z.txt" comes before "a.txt"; rows with the same
// path follow in the order they were recorded. A session without failures gives an empty list, as
// does an unknown id.
std::vector<FailedFile> BackupDatabase::get_failed_files(std::int64_t session_id) {
    auto query = connection().prepare(
        "SELECT file_path, error_message, created_at FROM failed_files "
        "WHERE session_id = ?1 ORDER BY file_path ASC, id ASC");
    query.bind(1, session_id);
    std::vector<FailedFile> failed;
    while (query.step()) {
        failed.push_back(FailedFile{query.text("file_path"), query.text("error_message"),
                                    query.text("created_at")});
    }
    return failed;
}

}  // namespace kestrova
