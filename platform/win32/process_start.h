#pragma once

// What starting a program needs on Windows: the program file, found the
// way the rest of the system expects, and the command line that hands each
// argument to the program unchanged.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/last_error.h"

namespace kestrova::platform::win32 {

// The exit code of a process that this program ended: 128 + 9, what a
// SIGKILL gives on POSIX. At 8 or more it can never pass for a mirror-tool
// run that succeeded.
inline constexpr UINT kKilledExitCode = 137;

// The program file to run for `program`. A bare name ("robocopy") is looked
// up in the folders of %PATH%, in order, with ".exe" added when it has no
// extension; unlike CreateProcessW's own search, the current folder and
// this program's folder are not searched first, so a file planted there is
// never run. A name with a folder is taken as it is (".exe" added when that
// is what exists). Nothing, with ERROR_FILE_NOT_FOUND as the last error,
// when no such file exists.
std::optional<std::filesystem::path> find_program(const std::filesystem::path& program);

// The command line for CreateProcessW: `program`, then each argument,
// quoted where needed by the rules that CommandLineToArgvW and the C
// runtime read back, so that spaces, quotes and trailing backslashes reach
// the program as given.
std::wstring command_line(const std::wstring& program, const std::vector<std::wstring>& arguments);

}  // namespace kestrova::platform::win32
