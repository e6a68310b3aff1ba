#include "engine/run/returned_files.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <unordered_set>
#include <vector>

#include "engine/catalogue/database.h"
#include "platform/path_text.h"

namespace kestrova {

void confirm_returned_files(BackupDatabase& db, const ScanMap& scan,
                            const std::filesystem::path& source_dir,
                            const std::string& source_directory, const DigestLimits& limits,
                            spdlog::logger& log, Classification& classes) {
    std::set<std::string> changed;
    std::unordered_set<std::int64_t> changed_versions;
    for (const ReturnedFile& file :
         db.get_returned_files(classes.returned_versions, source_directory)) {
        const auto digest =
            calculate_md5(source_dir / platform::path_from_utf8(file.relative_path), log, limits);
        if (!digest || !file.md5_hash || *digest != *file.md5_hash) {
            changed.insert(file.relative_path);
            changed_versions.insert(file.version_id);
        }
    }
    if (changed.empty()) {
        return;
    }
    std::erase_if(classes.returned_versions,
                  [&](std::int64_t id) { return changed_versions.contains(id); });
    std::erase_if(classes.exact_time_fills, [&](const ExactTimeFill& fill) {
        return changed_versions.contains(fill.version_id);
    });
    classes.unchanged_count -= changed.size();
    // The copies go in scan order, as the other modified files do.
    const std::set<std::string> modified(classes.modified_files.begin(),
                                         classes.modified_files.end());
    classes.modified_files.clear();
    for (const auto& [relative_path, entry] : scan) {
        if (modified.contains(relative_path) || changed.contains(relative_path)) {
            classes.modified_files.push_back(relative_path);
        }
    }
}

}  // namespace kestrova
