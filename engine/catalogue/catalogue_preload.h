#pragma once

// What a run needs to know from the catalogue before it sorts the scanned
// files: the last completed session, the files known for the source and
// the newest version of each. It only reads, so the run fetches it on a
// second thread while the source is being scanned.

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/catalogue/database_records.h"
#include "engine/scan/scan_map.h"

namespace kestrova {

class BackupDatabase;

struct CataloguePreload {
    std::optional<BackupSession> last_successful;
    // The source's files not marked deleted, when there is a last session.
    std::vector<FileRecord> previous_files;
    // Size and modification text of the newest version of each previous
    // file that has one, by relative path.
    std::unordered_map<std::string, ScanEntry> newest_versions;
    // False when the catalogue holds no file at all (a first backup):
    // every scanned file is then new without asking.
    bool catalogue_has_files = true;
};

// Reads the preload inside one read transaction. Catalogue errors reach the
// caller.
CataloguePreload preload_catalogue(BackupDatabase& db, const std::string& source_directory);

}  // namespace kestrova
