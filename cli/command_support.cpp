#include "cli/command_support.h"

#include <system_error>

#include "engine/catalogue/database.h"
#include "engine/run/backup_root_lock.h"

namespace kestrova::cli {

namespace fs = std::filesystem;

std::optional<fs::path> existing_catalogue(const fs::path& backup_root, std::ostream& err) {
    const fs::path catalogue = catalogue_path(backup_root);
    std::error_code error;
    if (!fs::is_regular_file(catalogue, error)) {
        err << kMessagePrefix << "no backup catalogue at " << catalogue.native() << '\n';
        return std::nullopt;
    }
    return catalogue;
}

bool is_backup_root_folder(const fs::path& backup_root, std::ostream& err) {
    std::error_code error;
    const auto status = fs::status(backup_root, error);
    if (!fs::exists(status)) {
        err << kMessagePrefix << "the backup root " << backup_root.native()
            << " does not exist (is the drive holding the backup connected?)\n";
        return false;
    }
    if (!fs::is_directory(status)) {
        err << kMessagePrefix << "the backup root " << backup_root.native() << " is not a folder\n";
        return false;
    }
    return true;
}

void say_backup_running(const fs::path& backup_root, std::string_view task, std::ostream& err) {
    err << kMessagePrefix << "a backup is running on the backup root " << backup_root.native()
        << " (it holds " << BackupRootLock::lock_file_for(backup_root).native() << "); nothing was "
        << task << ", try again when it has finished\n";
}

}  // namespace kestrova::cli
