#pragma once

// The catalogue's records, one struct per kind of row, with the column names
// as field names. Columns that may hold NULL are std::optional; counters and
// flags that have a default read as plain numbers (NULL reads 0).
//
// Relative paths, folders and source folders are std::string holding the
// path's native bytes unchanged (a file name need not be UTF-8).

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace kestrova {

// Session status values as stored in backup_sessions.status.
inline constexpr const char* kStatusInProgress = "in_progress";
inline constexpr const char* kStatusCompleted = "completed";
inline constexpr const char* kStatusFailed = "failed";
inline constexpr const char* kStatusInterrupted = "interrupted";

// A row of backup_sessions: one backup run of one source folder.
struct BackupSession {
    std::int64_t id = 0;
    std::string backup_date;
    std::string backup_folder;
    std::string source_directory;
    std::int64_t files_added = 0;
    std::int64_t files_modified = 0;
    std::int64_t files_deleted = 0;
    std::int64_t files_unchanged = 0;
    std::int64_t total_size_bytes = 0;
    double backup_duration_seconds = 0.0;
    std::string status;
    std::optional<std::string> error_message;
    std::string created_at;  // UTC "YYYY-MM-DD HH:MM:SS"
    std::optional<std::string> completed_at;
    std::int64_t files_failed = 0;
};

// A row of files: one relative path ever backed up, from any source folder.
struct FileRecord {
    std::int64_t id = 0;
    std::string relative_path;
    std::string filename;
    std::string directory;
    std::optional<std::int64_t> first_seen_session_id;
    std::optional<std::int64_t> last_seen_session_id;
    bool is_deleted = false;
    std::optional<std::int64_t> deleted_session_id;
    std::string created_at;
};

// A row of file_versions plus the backup_date of the session that recorded it.
struct FileVersion {
    std::int64_t id = 0;
    std::int64_t file_id = 0;
    std::int64_t session_id = 0;
    std::string backup_folder;  // the source copy folder holding the copy
    std::int64_t file_size_bytes = 0;
    std::string modified_date;
    std::optional<std::string> md5_hash;
    std::optional<std::string> sha256_hash;
    bool is_current = false;
    std::string created_at;
    std::string backup_date;
    // Nanoseconds since the Unix epoch; none for versions of earlier builds.
    std::optional<std::int64_t> modified_ns = std::nullopt;
};

// What change detection compares of a file's newest version: the size and
// the exact modification time, or the modification text where the version
// has no exact time (recorded by an earlier build).
struct VersionStamp {
    std::int64_t file_size_bytes = 0;
    std::string modified_date;
    std::optional<std::int64_t> modified_ns = std::nullopt;
    std::int64_t version_id = 0;

    bool operator==(const VersionStamp&) const = default;
};

// A file found back after its deletion, and its last version.
struct ReturnedFile {
    std::int64_t version_id = 0;
    std::string relative_path;
    std::optional<std::string> md5_hash;
};

// The exact modification time learnt for a version that had none.
struct ExactTimeFill {
    std::int64_t version_id = 0;
    std::int64_t modified_ns = 0;
};

// A failed file of a session, with the session's folders: where a copy
// given up by that session may have left a temporary file.
struct FailedCopy {
    std::string backup_folder;     // the session's dated backup folder
    std::string source_directory;  // the session's source folder
    std::string file_path;         // the file's relative path
};

// A failed-file row as listed for one session.
struct FailedFile {
    std::string file_path;
    std::string error_message;
    std::string created_at;
};

// One file to record as a new version.
struct FileEntry {
    std::string relative_path;
    std::string backup_folder;  // the source copy folder
    std::int64_t file_size = 0;
    std::string modified_date;
    std::optional<std::string> md5_hash;
    std::optional<std::int64_t> modified_ns = std::nullopt;
};

// A version whose copy lies in a given source copy folder, and the session
// that recorded it.
struct VersionInFolder {
    std::int64_t id = 0;
    std::int64_t session_id = 0;
};

// A version's copy now lies in another folder.
struct VersionFolderChange {
    std::int64_t version_id = 0;
    std::string backup_folder;
};

// One file that a run could not copy.
struct FailedFileEntry {
    std::string path;
    std::string error;
};

// The counters that complete a session; a counter not set stays 0.
struct SessionStats {
    std::int64_t files_added = 0;
    std::int64_t files_modified = 0;
    std::int64_t files_deleted = 0;
    std::int64_t files_unchanged = 0;
    std::int64_t files_failed = 0;
    std::int64_t total_size_bytes = 0;
    double backup_duration_seconds = 0.0;
};

// Overall figures of the catalogue.
struct BackupStatistics {
    std::int64_t total_files = 0;    // files of every source folder, not flagged deleted
    std::int64_t deleted_files = 0;  // files of every source folder, flagged deleted
    std::int64_t total_backups = 0;  // completed sessions
    std::int64_t current_storage_bytes = 0;
    std::int64_t total_storage_bytes = 0;
    std::optional<std::string> last_backup_date;  // of the newest completed session
};

// The leaf of the directory tree: a file backed up from one source folder.
struct FileNode {
    std::int64_t id = 0;
    bool is_file = true;
    bool is_deleted = false;
    std::string relative_path;
    std::string source_directory;
};

// One file node as read, its texts borrowed from the read.
struct FileNodeRow {
    std::int64_t id = 0;
    bool is_deleted = false;
    std::string_view relative_path;
    std::string_view source_directory;
};

// A file found by the end of its relative path.
struct FileMatch {
    std::int64_t id = 0;
    std::string relative_path;
};

// One entry of the directory tree: a file node when `file` is set, otherwise
// a folder whose entries are `children`, keyed by path component.
struct DirectoryNode {
    std::optional<FileNode> file;
    std::map<std::string, DirectoryNode> children;

    bool is_file() const { return file.has_value(); }
};

// The top of the directory tree: one entry per anchor ("/" here, "C:\" on
// Windows) from which source folders were backed up.
using DirectoryTree = std::map<std::string, DirectoryNode>;

// The day and dated folder of a session: where the backup root lay when the
// session was recorded.
struct SessionFolder {
    std::string backup_date;
    std::string backup_folder;
};

}  // namespace kestrova
