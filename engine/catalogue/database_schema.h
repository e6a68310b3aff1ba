#pragma once

// The catalogue's schema: the tables and then the indexes, in the order in
// which they are created, and the column added after the first release.

#include <array>
#include <string_view>

namespace kestrova::schema {

inline constexpr std::array<std::string_view, 6> kTables = {
    R"(CREATE TABLE IF NOT EXISTS backup_sessions (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    backup_date TEXT NOT NULL,
    backup_folder TEXT NOT NULL,
    source_directory TEXT NOT NULL,
    files_added INTEGER DEFAULT 0,
    files_modified INTEGER DEFAULT 0,
    files_deleted INTEGER DEFAULT 0,
    files_unchanged INTEGER DEFAULT 0,
    total_size_bytes INTEGER DEFAULT 0,
    backup_duration_seconds REAL DEFAULT 0,
    status TEXT DEFAULT 'in_progress',
    error_message TEXT,
    created_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
    completed_at TIMESTAMP
))",
    R"(CREATE TABLE IF NOT EXISTS files (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    relative_path TEXT NOT NULL UNIQUE,
    filename TEXT NOT NULL,
    directory TEXT NOT NULL,
    first_seen_session_id INTEGER,
    last_seen_session_id INTEGER,
    is_deleted INTEGER DEFAULT 0,
    deleted_session_id INTEGER,
    created_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
    FOREIGN KEY (first_seen_session_id) REFERENCES backup_sessions(id),
    FOREIGN KEY (last_seen_session_id) REFERENCES backup_sessions(id),
    FOREIGN KEY (deleted_session_id) REFERENCES backup_sessions(id)
))",
    R"(CREATE TABLE IF NOT EXISTS file_versions (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    file_id INTEGER NOT NULL,
    session_id INTEGER NOT NULL,
    backup_folder TEXT NOT NULL,
    file_size_bytes INTEGER NOT NULL,
    modified_date TIMESTAMP NOT NULL,
    md5_hash TEXT,
    sha256_hash TEXT,
    is_current INTEGER DEFAULT 1,
    created_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
    FOREIGN KEY (file_id) REFERENCES files(id) ON DELETE CASCADE,
    FOREIGN KEY (session_id) REFERENCES backup_sessions(id)
))",
    R"(CREATE TABLE IF NOT EXISTS exclusion_patterns (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    pattern TEXT NOT NULL UNIQUE,
    description TEXT,
    is_active INTEGER DEFAULT 1,
    created_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP
))",
    R"(CREATE TABLE IF NOT EXISTS configuration (
    key TEXT PRIMARY KEY,
    value TEXT NOT NULL,
    value_type TEXT DEFAULT 'string',
    description TEXT,
    updated_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP
))",
    R"(CREATE TABLE IF NOT EXISTS failed_files (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    session_id INTEGER NOT NULL,
    file_path TEXT NOT NULL,
    error_message TEXT NOT NULL,
    created_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
    FOREIGN KEY (session_id) REFERENCES backup_sessions(id) ON DELETE CASCADE
))",
};

inline constexpr std::array<std::string_view, 7> kIndexes = {
    "CREATE INDEX IF NOT EXISTS idx_files_relative_path ON files(relative_path)",
    "CREATE INDEX IF NOT EXISTS idx_files_deleted ON files(is_deleted)",
    "CREATE INDEX IF NOT EXISTS idx_file_versions_file_id ON file_versions(file_id)",
    "CREATE INDEX IF NOT EXISTS idx_file_versions_session_id ON file_versions(session_id)",
    "CREATE INDEX IF NOT EXISTS idx_file_versions_current ON file_versions(is_current)",
    "CREATE INDEX IF NOT EXISTS idx_backup_sessions_date ON backup_sessions(backup_date)",
    "CREATE INDEX IF NOT EXISTS idx_failed_files_session_id ON failed_files(session_id)",
};

// The names of the six tables above; a catalogue that lacks one of them is
// damaged and is never repaired by creating it anew.
inline constexpr std::array<std::string_view, 6> kTableNames = {
    "backup_sessions",    "files",         "file_versions",
    "exclusion_patterns", "configuration", "failed_files",
};

// Added after the first release; catalogues written before it are upgraded
// in place when they are opened, and their sessions read 0.
inline constexpr std::string_view kAddFilesFailed =
    "ALTER TABLE backup_sessions ADD COLUMN files_failed INTEGER DEFAULT 0";

// The exact modification time of a version, in nanoseconds since the Unix
// epoch. Versions recorded before it was added hold NULL; change detection
// then falls back to the modification text.
inline constexpr std::string_view kAddModifiedNs =
    "ALTER TABLE file_versions ADD COLUMN modified_ns INTEGER";

// What each source folder knows of a file: `files` has one row per
// relative path, shared by every source folder that holds that path, so
// whether the file was seen or deleted is kept here per source folder. Which
// source folder a version belongs to follows from its session.
inline constexpr std::string_view kSourceFilesTable =
    R"(CREATE TABLE IF NOT EXISTS source_files (
    file_id INTEGER NOT NULL,
    source_directory TEXT NOT NULL,
    first_seen_session_id INTEGER,
    last_seen_session_id INTEGER,
    is_deleted INTEGER DEFAULT 0,
    deleted_session_id INTEGER,
    PRIMARY KEY (file_id, source_directory),
    FOREIGN KEY (file_id) REFERENCES files(id) ON DELETE CASCADE,
    FOREIGN KEY (first_seen_session_id) REFERENCES backup_sessions(id),
    FOREIGN KEY (last_seen_session_id) REFERENCES backup_sessions(id),
    FOREIGN KEY (deleted_session_id) REFERENCES backup_sessions(id)
))";

inline constexpr std::string_view kSourceFilesIndex =
    "CREATE INDEX IF NOT EXISTS idx_source_files_source ON source_files(source_directory, "
    "is_deleted)";

// Every deletion each source folder's runs found, not only the last one:
// a folder restored as of a moment leaves out a file that was deleted
// before it, even when the file came back later. Catalogues written before
// it hold the last deletion of each file only (from source_files).
inline constexpr std::string_view kFileDeletionsTable =
    R"(CREATE TABLE IF NOT EXISTS file_deletions (
    file_id INTEGER NOT NULL,
    source_directory TEXT NOT NULL,
    session_id INTEGER NOT NULL,
    PRIMARY KEY (file_id, source_directory, session_id),
    FOREIGN KEY (file_id) REFERENCES files(id) ON DELETE CASCADE
))";

}  // namespace kestrova::schema
