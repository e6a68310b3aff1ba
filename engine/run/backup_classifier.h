#pragma once

// Sorting the scanned files of a run against the catalogue: new (no version
// backed up from this source folder), modified (size or modification time
// differs from the current version of this source folder) or unchanged; and
// the deleted files, known to this source folder before but not found by
// this scan. Versions of the same relative path from other source folders
// never count: they are other files.
//
// The modification time compared is the exact one where the version has
// it; a version recorded by an earlier build has only the local-time text,
// which is compared instead, and when size and text agree the version
// learns its exact time, so that from then on a change of time zone or the
// hour repeated at the end of daylight-saving time is told apart.

#include <cstddef>
#include <string>
#include <vector>

#include "engine/catalogue/catalogue_preload.h"
#include "engine/catalogue/database_records.h"
#include "engine/scan/scan_map.h"

namespace kestrova {

class BackupDatabase;

struct Classification {
    std::vector<std::string> new_files;       // scan order
    std::vector<std::string> modified_files;  // scan order
    std::size_t unchanged_count = 0;
    // Unchanged files whose current version had no exact time yet.
    std::vector<ExactTimeFill> exact_time_fills;
    // The current versions of the unchanged files that the preload did not
    // know: a file found deleted before (or held only by the versions of a
    // run that never completed) that is there again as it was. Nothing is
    // copied for it, yet the run records it back (record_returned_files).
    std::vector<std::int64_t> returned_versions;
};

// Compares each scanned file with its current version: from the preload when
// it has the file, else from one look-up of the file with its current
// version, all inside one read transaction. Catalogue errors reach the
// caller.
Classification classify_scan(BackupDatabase& db, const ScanMap& scan,
                             const CataloguePreload& preload, const std::string& source_directory);

// True when the scanned file differs from the version.
bool differs_from(const ScanEntry& scanned, const VersionStamp& version);

// The relative paths of `previous_files` that the scan did not find, in the
// order of `previous_files`. A file below a folder that the scan could not
// list is not among them: whether it is still there is unknown.
std::vector<std::string> find_deleted_files(const std::vector<FileRecord>& previous_files,
                                            const ScanMap& scan);

}  // namespace kestrova
