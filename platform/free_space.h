#pragma once

// The free space of the drive that holds a folder: the bytes that this user
// may still write there (on POSIX what the file system keeps back for
// root does not count; on Windows a disk quota does).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <system_error>

namespace kestrova::platform {

// The free bytes of the file system of `folder`, which must exist. Nothing
// when it cannot be told, with `error` set to the system's reason.
std::optional<std::uint64_t> free_bytes(const std::filesystem::path& folder,
                                        std::error_code& error);

}  // namespace kestrova::platform
