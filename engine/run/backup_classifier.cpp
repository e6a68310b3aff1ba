#include "engine/run/backup_classifier.h"

#include "engine/catalogue/database.h"
#include "engine/catalogue/read_snapshot.h"
#include "engine/catalogue/sqlite_connection.h"

namespace kestrova {

Classification classify_scan(BackupDatabase& db, const ScanMap& scan,
                             const CataloguePreload& preload) {
    Classification result;
    sqlite::Connection& connection = db.connection();
    const ReadSnapshot snapshot(connection);
    // The file look-up and its newest version in one prepared statement:
    // versions by modification text, the later recorded first on a tie, as
    // the catalogue lists them. No row, or a row without versions, is new.
    const std::string newest_version_sql =
        "SELECT f.id AS file_id, fv.file_size_bytes, fv.modified_date FROM files f "
        "LEFT JOIN file_versions fv ON fv.file_id = f.id WHERE f.relative_path = ?1 "
        "ORDER BY fv.modified_date DESC, fv.id DESC LIMIT 1";
    const auto look_up = [&](const std::string& relative_path) {
        return db._execute_with_retry("get_file_by_path", [&]() -> std::optional<ScanEntry> {
            auto query = connection.prepare(newest_version_sql);
            query.bind(1, relative_path);
            if (!query.step() || query.is_null("modified_date")) {
                return std::nullopt;
            }
            return ScanEntry{query.int64("file_size_bytes"), query.text("modified_date")};
        });
    };

    for (const auto& [relative_path, entry] : scan) {
        // Most files were known to the source before and are answered from
        // the preload; any other path is looked up on its own (it may have
        // been deleted before, or be known from another source folder).
        const ScanEntry* newest = nullptr;
        std::optional<ScanEntry> looked_up;
        if (const auto known = preload.newest_versions.find(relative_path);
            known != preload.newest_versions.end()) {
            newest = &known->second;
        } else if (preload.catalogue_has_files) {
            looked_up = look_up(relative_path);
            newest = looked_up ? &*looked_up : nullptr;
        }
        if (newest == nullptr) {
            result.new_files.push_back(relative_path);
            continue;
        }
        // Only size and modification text count; the contents are not read.
        if (entry.size != newest->size || entry.modified != newest->modified) {
            result.modified_files.push_back(relative_path);
        } else {
            ++result.unchanged_count;
        }
    }
    return result;
}

std::vector<std::string> find_deleted_files(const std::vector<FileRecord>& previous_files,
                                            const ScanMap& scan) {
    std::vector<std::string> deleted;
    for (const auto& file : previous_files) {
        if (!scan.contains(file.relative_path)) {
            deleted.push_back(file.relative_path);
        }
    }
    return deleted;
}

}  // namespace kestrova
