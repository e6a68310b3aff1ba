#include <windows.h>

#include "platform/standard_folders.h"

namespace kestrova::platform {

std::filesystem::path home_folder() {
    if (auto value = environment_value("USERPROFILE")) {
        return std::filesystem::u8path(*value);
    }
    return "C:\\";
}

std::filesystem::path appdata_folder() {
    if (auto value = environment_value("APPDATA")) {
        return std::filesystem::u8path(*value);
    }
    return home_folder() / "AppData" / "Roaming";
}

std::filesystem::path config_folder() {
    return appdata_folder();
}

std::filesystem::path data_folder() {
    return appdata_folder();
}

std::filesystem::path temp_folder() {
    wchar_t buffer[MAX_PATH + 1] = {};
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, buffer);
    if (length == 0 || length > MAX_PATH) {
        return "C:\\Windows\\Temp";
    }
    return std::filesystem::path(std::wstring(buffer, length));
}

}  // namespace kestrova::platform
