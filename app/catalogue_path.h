#pragma once

// Where the catalogue of a backup folder lies: the engine's file name in it.
// Every part of the application forms the path here.

#include <filesystem>

namespace kestrova {

std::filesystem::path catalogue_path(const std::filesystem::path& backup_directory);

}  // namespace kestrova
