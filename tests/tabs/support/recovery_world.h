#pragma once

// Catalogues made by real backup runs, for the Recovery tab's tests: source
// folders in a scratch folder, a backup root, files whose content and
// modification time the test chooses, and runs dated as the test says.

#include <ctime>
#include <filesystem>
#include <string>

namespace kestrova::test {

struct RecoveryWorld {
    std::filesystem::path root;    // the scratch folder, links resolved
    std::filesystem::path backup;  // the backup root, empty at first

    std::filesystem::path catalogue() const;
    // A folder below the scratch folder (made when missing).
    std::filesystem::path folder(const std::string& name) const;
    // One backup run of `source` dated `date` (YYYY-MM-DD); true when the
    // run succeeded.
    bool back_up(const std::filesystem::path& source, const std::string& date) const;
};

RecoveryWorld make_recovery_world();

// Writes `content` to `file`, making missing folders, and sets its
// modification time to `modified` (seconds since the epoch).
void write_file_at(const std::filesystem::path& file, const std::string& content,
                   std::time_t modified);

// The modification time of `file` in whole seconds since the epoch.
std::time_t modified_seconds(const std::filesystem::path& file);

}  // namespace kestrova::test
