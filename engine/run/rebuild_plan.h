#pragma once

// What a lost catalogue held, read back from the dated folders of the
// backup root. With R the root, D a day, S a source folder's path below the
// dated folder and F a file's relative path:
//
//  - R/D/S holds the copies of the day and one marker per session of the
//    day (`.kestrova-session-<id>`, see session_marker.h) with the session's
//    number, source folder and start;
//  - R/D/.kestrova-versions/session-<id>/S/F are earlier copies of the day,
//    each of the session named;
//  - R/D/.kestrova-apart/session-<id>[-<n>]/S/F are copies put apart, with
//    the session's marker in the folder S.
//
// A copy below a marker's folder belongs to that folder's source folder;
// where several sessions of the day share the folder, to the first of them
// that started after the copy's modification time and after every session
// whose earlier copy of the file was kept (the day's last one, failing
// that). Copy folders of earlier builds hold no marker: each dated folder
// and source copy folder is then one session, its source folder told by
// the folder's name (a known source copy folder, else the deepest folder
// above the copies that holds files or more than one folder), started at
// the newest modification time of its copies (not before the day began).
// Every such guess is told in the plan's notes.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace kestrova {

struct PlannedSession {
    std::int64_t id = 0;
    std::string backup_date;
    std::filesystem::path dated_folder;  // R/D where the root lies now
    std::string source_directory;
    std::int64_t started = 0;  // seconds since the Unix epoch
    bool has_marker = false;
};

struct PlannedCopy {
    std::filesystem::path file;         // the copy
    std::filesystem::path copy_folder;  // the folder its relative path starts from
    std::string relative_path;
    std::int64_t session_id = 0;
    platform::FileStatus status;
};

struct RebuildPlan {
    std::vector<PlannedSession> sessions;  // by start, then number
    std::vector<PlannedCopy> copies;       // in the order they were recorded
    std::vector<std::string> notes;        // the guesses made
};

// Reads the dated folders below `backup_root` (resolved). Folders and
// files that cannot be read are left out and noted.
RebuildPlan plan_rebuild(const std::filesystem::path& backup_root);

// The source folder whose copies lie at `below` (S) below a dated folder,
// by the rule of BackupEngine::sanitised_source_path(); none when `below`
// cannot be one.
std::optional<std::string> source_folder_of_copy_path(const std::filesystem::path& below);

}  // namespace kestrova
