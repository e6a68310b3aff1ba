#pragma once

// The folders the operating system names for the current user. Every one of
// them derives from the environment, so a test points them at a temporary
// folder.

#include <filesystem>
#include <optional>
#include <string>

namespace kestrova::platform {

// The roaming application-data folder: %APPDATA% on Windows; on POSIX
// $APPDATA when set, else $XDG_DATA_HOME, else ~/.local/share.
std::filesystem::path appdata_folder();

// The per-user configuration folder ($XDG_CONFIG_HOME, else ~/.config).
std::filesystem::path config_folder();

// The per-user data folder ($XDG_DATA_HOME, else ~/.local/share).
std::filesystem::path data_folder();

// The user's home folder.
std::filesystem::path home_folder();

// The folder for temporary files ($TMPDIR, else /tmp; GetTempPathW).
std::filesystem::path temp_folder();

// The value of an environment variable, or nothing when unset or empty.
std::optional<std::string> environment_value(const char* name);

}  // namespace kestrova::platform
