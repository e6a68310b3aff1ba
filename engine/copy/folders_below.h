#pragma once

// Making folders inside the backup only. A backup drive that goes away
// leaves its mount point behind as an empty folder on the system disk; a
// run that made its own way there would fill the system disk with a backup
// that nobody finds. So a folder is made one level at a time below a folder
// that must already exist, and that folder itself, or anything above it,
// is never made.

#include <filesystem>
#include <system_error>

namespace kestrova {

enum class FirstLevelAccess {
    as_default,  // every new folder gets the process's default mode
    owner_only,  // a folder made directly below the base is its owner's alone
};

// Makes `folder`, which lies below `base`, with the missing folders between
// them. `base` must exist: it is never made, so a vanished drive fails here
// with no_such_file_or_directory. A `folder` that is `base` only checks
// that it exists; one that does not lie below `base` is refused with
// invalid_argument. Answers the error, or none.
std::error_code create_folders_below(const std::filesystem::path& base,
                                     const std::filesystem::path& folder,
                                     FirstLevelAccess first_level = FirstLevelAccess::as_default);

}  // namespace kestrova
