#include "platform/win32/instance_mark.h"

#include <cstdint>

#include "platform/single_instance.h"
#include "platform/win32/long_path.h"
#include "platform/win32/user_security.h"
#include "platform/win32/windows_text.h"

namespace kestrova::platform::win32 {
namespace {

// The folder as one text whatever its spelling: absolute, long names rather
// than 8.3 short ones, upper case, no trailing separator.
std::wstring folder_identity(const std::filesystem::path& folder) {
    std::wstring text = extended_path(folder);
    const DWORD size = ::GetLongPathNameW(text.c_str(), nullptr, 0);
    if (size > 0) {
        std::wstring long_form(size, L'\0');
        const DWORD length = ::GetLongPathNameW(text.c_str(), long_form.data(), size);
        if (length > 0 && length < size) {
            long_form.resize(length);
            text = std::move(long_form);
        }
    }
    while (!text.empty() && text.back() == L'\\') {
        text.pop_back();
    }
    if (!text.empty()) {
        ::CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
    }
    return text;
}

// FNV-1a over the UTF-16 units: a mutex name may hold no backslash and at
// most MAX_PATH characters, so the folder is named by its hash.
std::uint64_t hash(std::wstring_view text) {
    std::uint64_t value = 0xcbf29ce484222325ULL;
    for (const wchar_t unit : text) {
        value ^= static_cast<std::uint16_t>(unit);
        value *= 0x100000001b3ULL;
    }
    return value;
}

}  // namespace

std::wstring instance_mark_name(const std::filesystem::path& runtime_folder, std::string& error) {
    const std::wstring user = current_user_sid(error);
    if (user.empty()) {
        return {};
    }
    std::uint64_t value = hash(folder_identity(runtime_folder));
    std::wstring folder(16, L'0');
    for (auto digit = folder.rbegin(); digit != folder.rend(); ++digit, value >>= 4) {
        *digit = L"0123456789abcdef"[value & 0xf];
    }
    return widen(kInstanceMutexName) + L"_" + user + L"_" + folder;
}

}  // namespace kestrova::platform::win32
