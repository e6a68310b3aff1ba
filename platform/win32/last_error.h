#pragma once

// The error of the last failed system call, for the Windows side of the
// platform layer, and the one way it includes the Windows headers.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <system_error>

namespace kestrova::platform {

inline std::error_code last_error() {
    return {static_cast<int>(::GetLastError()), std::system_category()};
}

}  // namespace kestrova::platform
