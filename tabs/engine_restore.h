#pragma once

// The Recovery tab's uses of the backup engine: restoring one version of a
// file into a folder, and extracting one for a comparison. Each call
// constructs its own engine (its own catalogue connection) and closes it
// before returning. Kept free of Qt: the engine's headers use names that Qt
// defines as macros.

#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/run/run_outcomes.h"

namespace kestrova {

// What an engine of the Recovery tab is constructed with.
struct RestoreEngineFolders {
    std::filesystem::path db_path;
    std::filesystem::path source;
    std::filesystem::path backup_root;
};

// The engine's restore_file: restored when the version landed below
// `target`, else why not. Catalogue errors and a destination folder that
// cannot be made reach the caller as exceptions.
RestoreOutcome restore_version(const RestoreEngineFolders& folders,
                               const std::string& relative_path, std::int64_t version_id,
                               const std::filesystem::path& target);

// The engine's restore_file_by_id, for a file whose id is known.
bool extract_version(const RestoreEngineFolders& folders, std::int64_t file_id,
                     std::int64_t version_id, const std::filesystem::path& target,
                     const std::string& relative_path);

}  // namespace kestrova
