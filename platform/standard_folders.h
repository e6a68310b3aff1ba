#pragma once

// The folders the operating system names for the current user. Every one of
// them derives from the environment, so a test points them at a temporary
// folder.

#include <filesystem>
#include <optional>
#include <string>

namespace kestrova::platform {

// The roaming application-data folder: %APPDATA% on Windows (else the
// profile's AppData\Roaming); on POSIX $APPDATA when set, else
// $XDG_DATA_HOME, else ~/.local/share.
std::filesystem::path appdata_folder();

// The per-user configuration folder ($XDG_CONFIG_HOME, else ~/.config; the
// application-data folder on Windows).
std::filesystem::path config_folder();

// The per-user data folder ($XDG_DATA_HOME, else ~/.local/share; the
// application-data folder on Windows).
std::filesystem::path data_folder();

// The per-user state folder, for what outlives a run but is neither
// configuration nor data, such as the log ($XDG_STATE_HOME, else
// ~/.local/state; the application-data folder on Windows).
std::filesystem::path state_folder();

// The user's home folder ($HOME; %USERPROFILE% on Windows).
std::filesystem::path home_folder();

// The folder for temporary files ($TMPDIR, else /tmp; on Windows what
// GetTempPathW names, from %TMP% or %TEMP%), without a trailing separator.
std::filesystem::path temp_folder();

// The value of an environment variable, or nothing when unset or empty: the
// bytes as they are on POSIX, UTF-8 on Windows.
std::optional<std::string> environment_value(const char* name);

// The same value as a path in the system's own form, so that a folder
// named in the environment survives whatever characters its name holds.
std::optional<std::filesystem::path> environment_path(const char* name);

}  // namespace kestrova::platform
