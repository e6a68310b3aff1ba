#pragma once

// The space of the drive that holds a folder: what a backup run checks
// before it copies, so that a run that would fill the backup drive does not
// start.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <system_error>

namespace kestrova::platform {

struct DriveSpace {
    // What this user may still write: on POSIX the free blocks less those
    // kept for the administrator, on Windows the free bytes left to the
    // caller (a disk quota counts).
    std::uint64_t available = 0;
    std::uint64_t total = 0;
};

// The space of the file system that holds `folder`, an existing folder (or
// file). None with `error` set when the system cannot tell.
std::optional<DriveSpace> drive_space(const std::filesystem::path& folder, std::error_code& error);

}  // namespace kestrova::platform
