#pragma once

// What the catalogue tells retention: each version with the facts that
// decide whether it may go, and the copy each version names.

#include <cstdint>
#include <optional>
#include <string>

namespace kestrova {

// One version, with its session and its source folder's state of the file.
struct RetentionCandidate {
    std::int64_t version_id = 0;
    std::int64_t file_id = 0;
    std::string relative_path;
    std::string source_directory;  // of the version's session
    std::string backup_folder;     // the folder that holds its copy
    std::string backup_date;       // the session's day
    std::int64_t file_size_bytes = 0;
    std::string session_started_at;  // backup_sessions.created_at, UTC text
    // The newest version of its file in its source folder, by the
    // catalogue's one definition (version_order.h).
    bool is_newest = false;
    // The last recorded version of its file in its source folder.
    bool is_current = false;
    // The source folder's run flagged the file deleted.
    bool file_deleted = false;
    // The start of the session that flagged it; none when not known.
    std::optional<std::string> deleted_at;
};

// The copy a version names: `relative_path` below `backup_folder`.
struct VersionCopy {
    std::int64_t version_id = 0;
    std::string backup_folder;
    std::string relative_path;
};

}  // namespace kestrova
