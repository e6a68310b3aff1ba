// The environment is read in UTF-16, as Windows keeps it: the C library's
// narrow copy would turn a name outside the ANSI code page into "?".

#include <string>

#include "platform/standard_folders.h"
#include "platform/win32/windows_text.h"

namespace kestrova::platform {
namespace {

std::optional<std::wstring> environment_wide(const char* name) {
    const std::wstring wide_name = win32::widen(name);
    DWORD size = ::GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
    while (size > 0) {
        std::wstring value(size, L'\0');
        const DWORD length = ::GetEnvironmentVariableW(wide_name.c_str(), value.data(), size);
        if (length < size) {
            value.resize(length);
            if (value.empty()) {
                break;
            }
            return value;
        }
        size = length;  // it grew meanwhile
    }
    return std::nullopt;
}

// Drops trailing separators, but keeps the one of a root ("C:\").
std::filesystem::path without_trailing_separator(std::wstring text) {
    while (text.size() > 1 && (text.back() == L'\\' || text.back() == L'/') &&
           !(text.size() == 3 && text[1] == L':')) {
        text.pop_back();
    }
    return std::filesystem::path(std::move(text));
}

}  // namespace

std::optional<std::string> environment_value(const char* name) {
    if (auto value = environment_wide(name)) {
        return win32::narrow(*value);
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> environment_path(const char* name) {
    if (auto value = environment_wide(name)) {
        return std::filesystem::path(std::move(*value));
    }
    return std::nullopt;
}

std::filesystem::path home_folder() {
    if (auto value = environment_path("USERPROFILE")) {
        return *value;
    }
    return L"C:\\";
}

std::filesystem::path appdata_folder() {
    if (auto value = environment_path("APPDATA")) {
        return *value;
    }
    return home_folder() / L"AppData" / L"Roaming";
}

std::filesystem::path config_folder() {
    return appdata_folder();
}

std::filesystem::path data_folder() {
    return appdata_folder();
}

std::filesystem::path state_folder() {
    return appdata_folder();
}

std::filesystem::path temp_folder() {
    // GetTempPathW reads %TMP%, then %TEMP%, then the profile folder.
    DWORD size = MAX_PATH + 1;
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::wstring buffer(size, L'\0');
        const DWORD length = ::GetTempPathW(size, buffer.data());
        if (length == 0) {
            break;
        }
        if (length < size) {
            buffer.resize(length);
            return without_trailing_separator(std::move(buffer));
        }
        size = length + 1;
    }
    return L"C:\\Windows\\Temp";
}

}  // namespace kestrova::platform
