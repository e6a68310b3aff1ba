#pragma once

// What a run needs to know from the catalogue before it sorts the scanned
// files: the last completed session, the files known for the source and
// the current version of each. It only reads, so the run fetches it on a
// second thread, with a connection of that thread's own, while the source
// is being scanned.

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/catalogue/database_records.h"

namespace kestrova {

struct CataloguePreload {
    std::optional<BackupSession> last_successful;
    // The source's files not marked deleted, when there is a last session,
    // in the order of get_all_files(false, source).
    std::vector<FileRecord> previous_files;
    // The current version of each previous file backed up from this source
    // folder, which a scanned file is compared with, by relative path
    // (versions of other source folders that share the path never count).
    std::unordered_map<std::string, VersionStamp> current_versions;
    // False when the catalogue holds no file at all (a first backup):
    // every scanned file is then new without asking.
    bool catalogue_has_files = true;
};

}  // namespace kestrova
