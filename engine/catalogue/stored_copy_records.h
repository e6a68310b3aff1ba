#pragma once

// The records of the catalogue's stored copies as the checks and restores
// of whole backups read them, and the catalogue written anew from the
// backup folders. Text fields hold a path's native bytes, as in
// database_records.h.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrova {

// One version's stored copy, with what the catalogue says of it.
struct StoredCopy {
    std::int64_t version_id = 0;
    std::string relative_path;
    std::string source_directory;
    std::string backup_date;    // of the session that stored it
    std::string backup_folder;  // the folder holding the copy, as stored
    std::int64_t file_size_bytes = 0;
    std::optional<std::string> md5_hash;
};

// A version as a folder restore weighs it: recorded at its session's start.
struct RecordedVersion {
    std::int64_t version_id = 0;
    std::int64_t session_id = 0;
    std::string recorded_at;  // the session's created_at, UTC "YYYY-MM-DD HH:MM:SS"
    std::int64_t file_size_bytes = 0;
};

// A deletion a run of the source folder found.
struct RecordedDeletion {
    std::int64_t session_id = 0;
    std::string recorded_at;  // as RecordedVersion
};

// What one source folder's runs recorded of one file, oldest first.
struct FileHistory {
    std::int64_t file_id = 0;
    std::string relative_path;
    std::vector<RecordedVersion> versions;
    std::vector<RecordedDeletion> deletions;
};

// A session of a rebuilt catalogue, numbered as its folders name it.
struct RebuiltSession {
    std::int64_t id = 0;
    std::string backup_date;
    std::string backup_folder;  // the dated folder
    std::string source_directory;
    std::string created_at;  // UTC "YYYY-MM-DD HH:MM:SS"
    std::int64_t files_added = 0;
    std::int64_t total_size_bytes = 0;
};

// A version of a rebuilt catalogue, read from its stored copy.
struct RebuiltVersion {
    std::int64_t session_id = 0;
    std::string relative_path;
    std::string backup_folder;  // the folder holding the copy
    std::int64_t file_size = 0;
    std::string modified_date;
    std::optional<std::int64_t> modified_ns;
    std::optional<std::string> md5_hash;
};

struct RebuiltCatalogue {
    std::vector<RebuiltSession> sessions;
    // In the order they were recorded: the last of each file and source
    // folder becomes its current version.
    std::vector<RebuiltVersion> versions;
    // The identity of the lost catalogue, when it could be read.
    std::optional<std::string> catalogue_id;
};

}  // namespace kestrova
