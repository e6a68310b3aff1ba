#pragma once

// Text between the Windows API (UTF-16) and the rest of the program
// (UTF-8), and the system's own wording of an error code.

#include <string>
#include <string_view>

#include "platform/win32/last_error.h"

namespace kestrova::platform::win32 {

// UTF-8 to UTF-16; invalid bytes become U+FFFD.
std::wstring widen(std::string_view utf8);

// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
std::string narrow(std::wstring_view wide);

// The system's message for `code`, without its line end.
std::string error_text(DWORD code);

// The message of the calling thread's last error.
inline std::string last_error_text() {
    return error_text(::GetLastError());
}

}  // namespace kestrova::platform::win32
