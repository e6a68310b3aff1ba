/*
 * Joins directory and file name only; the disk is not touched.
 */
#include "app/catalogue_path.h"

#include "engine/catalogue/database.h"

namespace kestrova {

std::filesystem::path catalogue_path(const std::filesystem::path& backup_directory) {
    return backup_directory / kCatalogueFileName;
}

}  // namespace kestrova
