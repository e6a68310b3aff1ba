#pragma once

// Sorting the scanned files of a run against the catalogue: new (no file row
// or no version), modified (size or modification text differs from the
// newest version) or unchanged; and the deleted files, known before but not
// found by this scan.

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
};

// Compares each scanned file with its newest version: from the preload when
// it has the file, else from one look-up of the file with its newest
// version, all inside one read transaction. Catalogue errors reach the
// caller.
Classification classify_scan(BackupDatabase& db, const ScanMap& scan,
                             const CataloguePreload& preload);

// The relative paths of `previous_files` that the scan did not find, in the
// order of `previous_files`. A file below a folder that the scan could not
// list is not among them: whether it is still there is unknown.
std::vector<std::string> find_deleted_files(const std::vector<FileRecord>& previous_files,
                                            const ScanMap& scan);

}  // namespace kestrova
