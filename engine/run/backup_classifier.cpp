#include "engine/run/backup_classifier.h"

#include <filesystem>

#include "engine/catalogue/database.h"

namespace kestrova {

bool differs_from(const ScanEntry& scanned, const VersionStamp& version) {
    if (scanned.size != version.file_size_bytes) {
        return true;
    }
    if (version.modified_ns && scanned.modified_ns) {
        return *scanned.modified_ns != *version.modified_ns;
    }
    return scanned.modified != version.modified_date;
}

Classification classify_scan(BackupDatabase& db, const ScanMap& scan,
                             const CataloguePreload& preload, const std::string& source_directory) {
    // Most files were known to the source before and are answered from the
    // preload; any other path is looked up on its own (it may have been
    // deleted before, or be known only from another source folder). A first
    // backup looks up nothing.
    std::vector<std::string> unknown;
    if (preload.catalogue_has_files) {
        for (const auto& [relative_path, entry] : scan) {
            if (!preload.current_versions.contains(relative_path)) {
                unknown.push_back(relative_path);
            }
        }
    }
    const std::vector<std::optional<VersionStamp>> looked_up =
        db.get_current_versions(unknown, source_directory);

    Classification result;
    std::size_t next_looked_up = 0;
    for (const auto& [relative_path, entry] : scan) {
        const VersionStamp* current = nullptr;
        bool looked_up_alone = false;
        if (const auto known = preload.current_versions.find(relative_path);
            known != preload.current_versions.end()) {
            current = &known->second;
        } else if (preload.catalogue_has_files) {
            const auto& answer = looked_up[next_looked_up++];
            current = answer ? &*answer : nullptr;
            looked_up_alone = true;
        }
        if (current == nullptr) {
            result.new_files.push_back(relative_path);
            continue;
        }
        // Only size and modification time count; the contents are not read.
        if (differs_from(entry, *current)) {
            result.modified_files.push_back(relative_path);
            continue;
        }
        ++result.unchanged_count;
        if (looked_up_alone) {
            result.returned_versions.push_back(current->version_id);
        }
        if (!current->modified_ns && entry.modified_ns) {
            result.exact_time_fills.push_back({current->version_id, *entry.modified_ns});
        }
    }
    return result;
}

std::vector<std::string> find_deleted_files(const std::vector<FileRecord>& previous_files,
                                            const ScanMap& scan) {
    std::vector<std::string> deleted;
    constexpr char kSeparator = static_cast<char>(std::filesystem::path::preferred_separator);
    for (const auto& file : previous_files) {
        if (!scan.contains(file.relative_path) &&
            !scan.lies_in_unreadable_folder(file.relative_path, kSeparator)) {
            deleted.push_back(file.relative_path);
        }
    }
    return deleted;
}

}  // namespace kestrova
