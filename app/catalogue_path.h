#pragma once

// Where the catalogue of a backup folder lies: the engine's file name in it.
// A file of its own because the engine's catalogue header cannot sit beside
// app/clock.h in one translation unit (its local "Clock" alias would shadow
// ours, which warnings-as-errors refuses).

#include <filesystem>

namespace kestrova {

std::filesystem::path catalogue_path(const std::filesystem::path& backup_directory);

}  // namespace kestrova
