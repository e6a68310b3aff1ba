#pragma once

// The auto-start entry: one per-user entry that starts the program when the
// user logs on. On Windows it is the value "Kestrova" under the Run key of
// the current user; here it is the desktop entry
// $XDG_CONFIG_HOME/autostart/Kestrova.desktop. The entry names the
// executable alone, without arguments, so a start at logon shows the window
// like a start by hand. The entry itself is the only record: nothing here
// reads it back.

#include <filesystem>
#include <optional>
#include <string>

namespace kestrova::platform {

// The running program's executable file, as the system knows it.
std::filesystem::path running_executable();

// Writes the entry for `executable`, replacing an entry that exists.
// Nothing on success, else the system's description of the failure.
std::optional<std::string> write_auto_start_entry(const std::filesystem::path& executable);

// Removes the entry. An entry that does not exist is no failure. Nothing on
// success, else the system's description of the failure.
std::optional<std::string> remove_auto_start_entry();

}  // namespace kestrova::platform
