#include "engine/run/backup_classifier.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <stdexcept>

#include "engine/catalogue/database.h"

namespace kestrova {
namespace {

constexpr std::uint32_t kNotKnown = std::numeric_limits<std::uint32_t>::max();

// For each scan position, the index of the known file of the same path, or
// kNotKnown; the known files the scan did not find go to `missing`.
std::vector<std::uint32_t> match_known_files(const KnownFiles& known, const ScanMap& scan,
                                             std::vector<std::string>& missing) {
    std::vector<std::uint32_t> known_at(scan.size(), kNotKnown);
    if (known.size() >= kNotKnown) {
        throw std::length_error("too many known files");
    }
    constexpr char kSeparator = static_cast<char>(std::filesystem::path::preferred_separator);
    for (std::size_t index = 0; index < known.size(); ++index) {
        const std::string_view path = known.path(index);
        const std::size_t position = scan.position_of(path);
        if (position != ScanMap::kNone) {
            known_at[position] = static_cast<std::uint32_t>(index);
        } else if (!scan.lies_in_unreadable_folder(path, kSeparator)) {
            missing.emplace_back(path);
        }
    }
    // In the order the catalogue sorts paths (byte order), as the run logs
    // them.
    std::sort(missing.begin(), missing.end());
    return known_at;
}

}  // namespace

bool differs_from(const ScanEntry& scanned, const VersionStampView& version) {
    if (scanned.size != version.file_size_bytes) {
        return true;
    }
    if (version.modified_ns && scanned.modified_ns) {
        return *scanned.modified_ns != *version.modified_ns;
    }
    return scanned.modified.view() != version.modified_date;
}

bool differs_from(const ScanEntry& scanned, const VersionStamp& version) {
    return differs_from(scanned, VersionStampView::of(version));
}

Classification classify_scan(BackupDatabase& db, const ScanMap& scan,
                             const CataloguePreload& preload, const std::string& source_directory) {
    Classification result;
    const KnownFiles& known = preload.previous_files;
    const std::vector<std::uint32_t> known_at = match_known_files(known, scan, result.missing);

    // Most files were known to the source before and are answered from the
    // preload; any other path is looked up on its own (it may have been
    // deleted before, or be known only from another source folder). A first
    // backup looks up nothing.
    std::vector<std::string> unknown;
    if (preload.catalogue_has_files) {
        for (std::size_t position = 0; position < scan.size(); ++position) {
            if (known_at[position] == kNotKnown) {
                unknown.emplace_back(scan.path_at(position));
            }
        }
    }
    const std::vector<std::optional<VersionStamp>> looked_up =
        db.get_current_versions(unknown, source_directory);
    unknown = {};

    std::size_t next_looked_up = 0;
    for (std::size_t position = 0; position < scan.size(); ++position) {
        std::optional<VersionStampView> current;
        bool looked_up_alone = false;
        if (known_at[position] != kNotKnown) {
            current = known.current(known_at[position]);
        } else if (preload.catalogue_has_files) {
            if (const auto& answer = looked_up[next_looked_up++]) {
                current = VersionStampView::of(*answer);
            }
            looked_up_alone = true;
        }
        const ScanEntry& entry = scan.entry_at(position);
        if (!current) {
            result.new_files.emplace_back(scan.path_at(position));
            continue;
        }
        // Only size and modification time count; the contents are not read.
        if (differs_from(entry, *current)) {
            result.modified_files.emplace_back(scan.path_at(position));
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

}  // namespace kestrova
