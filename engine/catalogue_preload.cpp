/*
 * Loads what the catalogue knows about a source folder in one go: the last successful session, the
 * files known there and the newest version of each. The look-ups share one read snapshot, so they
 * describe the same moment.
 */
#include "engine/catalogue_preload.h"

#include "engine/database.h"
#include "engine/read_snapshot.h"
#include "engine/sqlite_connection.h"

namespace kestrova {

CataloguePreload preload_catalogue(BackupDatabase& db, const std::string& source_directory) {
    CataloguePreload preload;
    sqlite::Connection& connection = db.connection();
    const ReadSnapshot snapshot(connection);

    preload.last_successful = db.get_last_successful_session();
    if (preload.last_successful) {
        preload.previous_files = db.get_all_files(false, source_directory);
    }

    // Versions by modification text, the later recorded first on a tie, as
    // the catalogue lists them.
    auto newest = connection.prepare(
        "SELECT file_size_bytes, modified_date FROM file_versions WHERE file_id = ?1 "
        "ORDER BY modified_date DESC, id DESC LIMIT 1");
    preload.newest_versions.reserve(preload.previous_files.size());
    for (const FileRecord& file : preload.previous_files) {
        newest.bind(1, file.id);
        // A file without a recorded version gets no entry in newest_versions.
        if (newest.step()) {
            preload.newest_versions.emplace(
                file.relative_path,
                ScanEntry{newest.int64("file_size_bytes"), newest.text("modified_date")});
        }
        // SQLite refuses to bind to a statement that is still running, so the reset must come
        // before the next pass.
        newest.reset();
    }

    // The field is set only when no previous files were loaded.
    if (preload.previous_files.empty()) {
        auto any_file = connection.prepare("SELECT EXISTS (SELECT 1 FROM files)");
        any_file.step();
        preload.catalogue_has_files = any_file.int64_at(0) != 0;
    }
    return preload;
}

}  // namespace kestrova
