#include "platform/win32/long_path.h"

#include "platform/win32/last_error.h"

namespace kestrova::platform::win32 {
namespace {

constexpr std::wstring_view kExtendedPrefix = L"\\\\?\\";
constexpr std::wstring_view kDevicePrefix = L"\\\\.\\";
constexpr std::wstring_view kUncPrefix = L"\\\\?\\UNC\\";

// An absolute path that needs no normalisation: "C:\..." or "\\server\...",
// backslashes only, no "." or ".." element. It is prefixed as it is, so
// that a name the listing gave with a trailing dot or space keeps it.
bool is_plain_absolute(const std::filesystem::path& path) {
    const std::wstring& text = path.native();
    if (!path.is_absolute() || text.find(L'/') != std::wstring::npos) {
        return false;
    }
    for (const auto& element : path.relative_path()) {
        if (element == L"." || element == L"..") {
            return false;
        }
    }
    return true;
}

std::wstring full_path(const std::wstring& given) {
    const DWORD size = ::GetFullPathNameW(given.c_str(), 0, nullptr, nullptr);
    if (size == 0) {
        return {};
    }
    std::wstring full(size, L'\0');
    const DWORD length = ::GetFullPathNameW(given.c_str(), size, full.data(), nullptr);
    if (length == 0 || length >= size) {
        return {};
    }
    full.resize(length);
    return full;
}

}  // namespace

std::wstring extended_path(const std::filesystem::path& path) {
    const std::wstring& given = path.native();
    if (given.starts_with(kExtendedPrefix) || given.starts_with(kDevicePrefix)) {
        return given;
    }
    const std::wstring full = is_plain_absolute(path) ? given : full_path(given);
    if (full.starts_with(L"\\\\")) {
        return std::wstring(kUncPrefix) + full.substr(2);
    }
    if (full.size() >= 3 && full[1] == L':' && full[2] == L'\\') {
        return std::wstring(kExtendedPrefix) + full;
    }
    return full.empty() ? given : full;
}

}  // namespace kestrova::platform::win32
