#pragma once

// What the steps of a backup run hand on to each other: the session that
// step 4 opens, the sorted scan of step 5 and the copies of step 7 (the
// steps are BackupEngine's own, in backup_run.cpp, space_check.cpp and
// backup_run_copies.cpp).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/catalogue/database_records.h"
#include "engine/copy/copy_crew.h"
#include "engine/copy/digest_pipeline.h"
#include "engine/run/backup_classifier.h"
#include "engine/run/session_marker.h"
#include "engine/scan/scan_map.h"

namespace kestrova {

// The run's session and where its copies go.
struct RunSession {
    std::string date;
    std::chrono::steady_clock::time_point started;
    std::string source_text;
    std::filesystem::path dated_folder;  // the day's folder below the backup root
    std::filesystem::path source_path;   // the source folder's path below it
    // dated_folder / source_path, or the first folder apart when
    // copies_apart
    std::filesystem::path copy_folder;
    std::string copy_folder_text;
    std::int64_t id = 0;
    SessionMarker marker;
    // The copy folders of nested source folders of the day, relative to
    // dated_folder / source_path, and whether every copy goes apart: that
    // folder is another's (an enclosing source folder's run of the day
    // wrote there first, shared_copy_folder.h, or a file lies at its place).
    std::vector<std::filesystem::path> nested_copy_folders;
    bool copies_apart = false;
};

// The scan and how its files sort against the catalogue.
struct SortedScan {
    ScanMap scan;
    Classification classes;
    std::vector<std::string> deleted;  // gone since the last run, not excluded
};

// A copy in place: the ticket of its digest, and whether its version was
// recorded while the later files were still copying.
struct CopyInPlace {
    std::size_t digest_ticket = 0;
    bool recorded = false;
};

// What the copies did, for the recording of their versions.
struct RunCopies {
    std::vector<std::string> copied_paths;      // given to the copy
    CopyFolderOverrides copy_folder_overrides;  // the copies put apart
    // Each copy in place, by relative path.
    std::unordered_map<std::string, CopyInPlace> in_place;
    // The digests' held messages of the copies recorded while copying.
    std::unordered_map<std::string, std::vector<HeldMessage>> recorded_messages;
    std::size_t recorded_while_copying = 0;
    std::vector<FailedFileEntry> failed_in_run;
    bool mirror_tool_completed = false;
    bool mirror_tool_cancelled = false;
    bool cancelled = false;
    std::vector<std::string> copied_in_order;  // by the built-in copy
    std::vector<std::string> unfinished;       // copies under way at a cancel
};

}  // namespace kestrova
