#pragma once

// Administrator rights for changing the machine-wide shell entries. On
// Windows the entries below HKEY_CLASSES_ROOT need an elevated process, and
// a non-elevated one can start the program again with elevation (the system
// shows its consent prompt). Here the entries are the user's own files, so
// every process counts as elevated.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kestrova::platform {

// True when the process may change the shell entries; a failed question
// counts as not elevated.
bool process_is_elevated();

// The parameter text that hands `arguments` to an elevated start: each
// argument intact, separated by one space; an argument with a space or tab
// (or an empty one) in double quotes, with the command-line quoting rules
// for the quotes and backslashes inside it.
std::string elevated_parameters(const std::vector<std::string>& arguments);

// Starts `executable` with `arguments`, elevated, in the normal show state,
// without waiting for it: nothing when the system reports the start, else
// its description of the failure (the user declining the prompt included).
std::optional<std::string> start_elevated(const std::filesystem::path& executable,
                                          const std::vector<std::string>& arguments);

}  // namespace kestrova::platform
