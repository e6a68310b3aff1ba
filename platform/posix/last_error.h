#pragma once

// The error of the last failed system call, for the POSIX side of the
// platform layer.

#include <cerrno>
#include <system_error>

namespace kestrova::platform {

inline std::error_code last_error() {
    return {errno, std::system_category()};
}

}  // namespace kestrova::platform
