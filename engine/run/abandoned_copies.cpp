#include "engine/run/abandoned_copies.h"

#include <string>
#include <system_error>
#include <vector>

#include "engine/catalogue/database.h"
#include "engine/catalogue/sqlite_connection.h"
#include "engine/copy/stall_guarded_copy.h"
#include "platform/file_system.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;

// True when some version's stored copy is `file`: its copy folder is one of
// the file's ancestors and its relative path the rest.
bool is_recorded_copy(BackupDatabase& db, const fs::path& file) {
    auto query = db.connection().prepare(
        "SELECT 1 FROM files f JOIN file_versions fv ON fv.file_id = f.id "
        "WHERE f.relative_path = ?1 AND fv.backup_folder = ?2 LIMIT 1");
    fs::path folder = file.parent_path();
    fs::path relative = file.filename();
    while (!folder.empty()) {
        query.bind(1, platform::path_text(relative));
        query.bind(2, platform::path_text(folder));
        if (query.step()) {
            return true;
        }
        query.reset();
        if (!folder.has_relative_path()) {
            break;
        }
        relative = folder.filename() / relative;
        folder = folder.parent_path();
    }
    return false;
}

}  // namespace

std::size_t remove_abandoned_copies(BackupDatabase& db, const fs::path& dated_folder,
                                    spdlog::logger& logger) {
    std::vector<fs::path> candidates;
    std::error_code error;
    fs::recursive_directory_iterator walk(dated_folder,
                                          fs::directory_options::skip_permission_denied, error);
    for (const fs::recursive_directory_iterator end; !error && walk != end; walk.increment(error)) {
        const fs::directory_entry& entry = *walk;
        std::error_code type_error;
        if (entry.is_regular_file(type_error) && !entry.is_symlink(type_error) &&
            is_temporary_copy_name(platform::path_text(entry.path().filename()))) {
            candidates.push_back(entry.path());
        }
    }

    std::size_t removed = 0;
    for (const fs::path& candidate : candidates) {
        if (is_recorded_copy(db, candidate)) {
            continue;
        }
        std::error_code remove_error;
        if (fs::remove(candidate, remove_error)) {
            ++removed;
        } else if (remove_error) {
            logger.warn("Cannot remove unfinished copy {}: {}", platform::path_text(candidate),
                        remove_error.message());
        }
    }
    return removed;
}

}  // namespace kestrova
