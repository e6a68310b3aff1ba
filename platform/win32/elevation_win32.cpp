// IsUserAnAdmin answers whether the process runs elevated; ShellExecuteW
// with the verb "runas" starts a program elevated after the system's
// consent prompt. Built only on Windows.

#include "platform/elevation.h"
#include "platform/win32/windows_text.h"
// shellapi.h and shlobj.h need windows.h first.
#include <shellapi.h>
#include <shlobj.h>

namespace kestrova::platform {

bool process_is_elevated() {
    return ::IsUserAnAdmin() != FALSE;
}

std::optional<std::string> start_elevated(const std::filesystem::path& executable,
                                          const std::vector<std::string>& arguments) {
    const std::wstring parameters = win32::widen(elevated_parameters(arguments));
    ::SetLastError(ERROR_SUCCESS);
    const HINSTANCE started =
        ::ShellExecuteW(nullptr, L"runas", executable.c_str(),
                        parameters.empty() ? nullptr : parameters.c_str(), nullptr, SW_SHOWNORMAL);
    const auto result = reinterpret_cast<INT_PTR>(started);
    if (result > 32) {
        return std::nullopt;
    }
    // The last error names the failure more closely than the result does
    // (a declined prompt: ERROR_CANCELLED, where the result says only
    // "access denied").
    const DWORD error = ::GetLastError();
    return win32::error_text(error != ERROR_SUCCESS ? error : static_cast<DWORD>(result));
}

}  // namespace kestrova::platform
