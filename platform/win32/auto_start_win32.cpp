// The value "Kestrova" under the current user's Run key. The key is opened,
// never created: a missing key is a failure like any other. Built only on
// Windows.

#include "platform/auto_start.h"
#include "platform/win32/last_error.h"

namespace kestrova::platform {
namespace {

constexpr const wchar_t* kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const wchar_t* kValueName = L"Kestrova";

// Registry calls return their error code instead of setting the thread's last error, so the code
// is passed in.
std::string describe(LSTATUS status) {
    return std::system_category().message(static_cast<int>(status));
}

}  // namespace

std::filesystem::path running_executable() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            return {};
        }
        // A path that does not fit is cut off and the returned length equals the buffer size, so
        // only a smaller length proves the path is whole. Otherwise the buffer doubles: 260, 520,
        // 1040 characters.
        if (length < buffer.size()) {
            buffer.resize(length);
            return std::filesystem::path(buffer);
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::optional<std::string> write_auto_start_entry(const std::filesystem::path& executable) {
    HKEY key = nullptr;
    LSTATUS status = ::RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_SET_VALUE, &key);
    if (status != ERROR_SUCCESS) {
        return describe(status);
    }
    // The quotes keep a path with spaces together when Windows runs the value as a command line.
    const std::wstring data = L"\"" + executable.native() + L"\"";
    // The size is in bytes and includes the terminating null: 10 characters give (10 + 1) * 2 =
    // 22.
    status =
        ::RegSetValueExW(key, kValueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                         static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
    ::RegCloseKey(key);
    if (status != ERROR_SUCCESS) {
        return describe(status);
    }
    return std::nullopt;
}

std::optional<std::string> remove_auto_start_entry() {
    HKEY key = nullptr;
    LSTATUS status = ::RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_SET_VALUE, &key);
    // Without the key there is no entry to remove, so this counts as success, unlike in
    // write_auto_start_entry.
    if (status == ERROR_FILE_NOT_FOUND) {
        return std::nullopt;
    }
    if (status != ERROR_SUCCESS) {
        return describe(status);
    }
    status = ::RegDeleteValueW(key, kValueName);
    ::RegCloseKey(key);
    // A value that is already gone is success too, so removing twice does no harm.
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) {
        return describe(status);
    }
    return std::nullopt;
}

}  // namespace kestrova::platform
