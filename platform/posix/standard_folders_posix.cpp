#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/standard_folders.h"

namespace kestrova::platform {

std::optional<std::string> environment_value(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') {
        return std::nullopt;
    }
    return std::string(value);
}

std::optional<std::filesystem::path> environment_path(const char* name) {
    if (auto value = environment_value(name)) {
        return std::filesystem::path(*value);
    }
    return std::nullopt;
}

std::filesystem::path home_folder() {
    if (auto home = environment_value("HOME")) {
        return *home;
    }
    // HOME wins over the account's own entry, which is looked up by the real user id, not the
    // effective one.
    if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir) {
        return entry->pw_dir;
    }
    return "/";
}

std::filesystem::path config_folder() {
    if (auto value = environment_value("XDG_CONFIG_HOME")) {
        return *value;
    }
    return home_folder() / ".config";
}

std::filesystem::path data_folder() {
    if (auto value = environment_value("XDG_DATA_HOME")) {
        return *value;
    }
    return home_folder() / ".local" / "share";
}

std::filesystem::path state_folder() {
    if (auto value = environment_value("XDG_STATE_HOME")) {
        return *value;
    }
    return home_folder() / ".local" / "state";
}

std::filesystem::path appdata_folder() {
    if (auto value = environment_value("APPDATA")) {
        return *value;
    }
    // With APPDATA and XDG_DATA_HOME unset and HOME=/home/u, this gives /home/u/.local/share.
    return data_folder();
}

std::filesystem::path temp_folder() {
    if (auto value = environment_value("TMPDIR")) {
        return *value;
    }
    return "/tmp";
}

}  // namespace kestrova::platform
