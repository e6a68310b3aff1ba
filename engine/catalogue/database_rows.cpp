/*
 * Copies the current row of a statement into a plain record, so that queries on the same table
 * share one mapping. Columns are looked up by name: their order in the SELECT is free, but the
 * query has to supply each name read here. The functions do not step the statement, so the caller
 * steps it to a row first and again for the next one.
 */
#include "engine/catalogue/database_rows.h"

namespace kestrova::rows {

BackupSession read_session(const sqlite::Statement& row) {
    BackupSession session;
    session.id = row.int64("id");
    session.backup_date = row.text("backup_date");
    session.backup_folder = row.text("backup_folder");
    session.source_directory = row.text("source_directory");
    session.files_added = row.int64("files_added");
    session.files_modified = row.int64("files_modified");
    session.files_deleted = row.int64("files_deleted");
    session.files_unchanged = row.int64("files_unchanged");
    session.total_size_bytes = row.int64("total_size_bytes");
    session.backup_duration_seconds = row.real("backup_duration_seconds");
    session.status = row.text("status");
    session.error_message = row.optional_text("error_message");
    session.created_at = row.text("created_at");
    session.completed_at = row.optional_text("completed_at");
    // Not part of the table's CREATE statement but added by kAddFilesFailed, so that upgrade has
    // to precede a SELECT * read through here.
    session.files_failed = row.int64("files_failed");
    return session;
}

FileRecord read_file(const sqlite::Statement& row) {
    FileRecord file;
    file.id = row.int64("id");
    file.relative_path = row.text("relative_path");
    file.filename = row.text("filename");
    file.directory = row.text("directory");
    // Kept optional because a plain read would turn NULL, no session, into the id 0.
    file.first_seen_session_id = row.optional_int64("first_seen_session_id");
    file.last_seen_session_id = row.optional_int64("last_seen_session_id");
    file.is_deleted = row.int64("is_deleted") != 0;
    file.deleted_session_id = row.optional_int64("deleted_session_id");
    file.created_at = row.text("created_at");
    return file;
}

FileVersion read_version(const sqlite::Statement& row) {
    FileVersion version;
    version.id = row.int64("id");
    version.file_id = row.int64("file_id");
    version.session_id = row.int64("session_id");
    version.backup_folder = row.text("backup_folder");
    version.file_size_bytes = row.int64("file_size_bytes");
    version.modified_date = row.text("modified_date");
    version.md5_hash = row.optional_text("md5_hash");
    version.sha256_hash = row.optional_text("sha256_hash");
    version.is_current = row.int64("is_current") != 0;
    version.created_at = row.text("created_at");
    // file_versions has no such column; the query must join backup_sessions to provide it.
    version.backup_date = row.text("backup_date");
    // NULL must survive as "no exact time", since 0 would be a real time, the epoch itself.
    version.modified_ns = row.optional_int64("modified_ns");
    return version;
}

}  // namespace kestrova::rows
