#include "cli/command_support.h"

#include <system_error>

#include "engine/catalogue/database.h"

namespace kestrova::cli {

namespace fs = std::filesystem;

std::optional<fs::path> existing_catalogue(const fs::path& backup_root, std::ostream& err) {
    const fs::path catalogue = backup_root / kCatalogueFileName;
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

}  // namespace kestrova::cli
