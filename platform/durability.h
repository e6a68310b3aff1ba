#pragma once

// Making written files durable before a record that points to them is
// committed. A catalogue commit that reaches the disk before the copies it
// names would, after a power loss, describe empty or missing copies.

#include <filesystem>
#include <string>

namespace kestrova::platform {

struct FlushResult {
    bool ok = false;
    std::string error;  // the operating system's text when not ok
};

// Flushes every pending write of the file system that holds `path` (file
// data, new folder entries and renames) to its storage device.
FlushResult flush_file_system(const std::filesystem::path& path);

}  // namespace kestrova::platform
