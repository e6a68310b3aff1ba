// The shell's "open" verb: the application associated with the file's type.
// Built only on Windows.

#include <windows.h>
// shellapi.h needs windows.h first.
#include <shellapi.h>

#include "platform/open_file.h"

namespace kestrova::platform {

std::optional<std::string> open_with_default_application(const std::filesystem::path& file) {
    const HINSTANCE result =
        ShellExecuteW(nullptr, L"open", file.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    // Values up to 32 are error codes.
    const auto code = reinterpret_cast<INT_PTR>(result);
    if (code > 32) {
        return std::nullopt;
    }
    if (code == SE_ERR_NOASSOC || code == SE_ERR_ASSOCINCOMPLETE) {
        return "no application is associated with this type of file";
    }
    return "the shell could not open the file (error " + std::to_string(code) + ")";
}

std::optional<std::string> open_web_address(std::string_view address) {
    const std::wstring wide =
        std::filesystem::path(std::u8string(address.begin(), address.end())).native();
    const HINSTANCE result =
        ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    const auto code = reinterpret_cast<INT_PTR>(result);
    if (code > 32) {
        return std::nullopt;
    }
    return "the shell could not open the address (error " + std::to_string(code) + ")";
}

}  // namespace kestrova::platform
