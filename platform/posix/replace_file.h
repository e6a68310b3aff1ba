#pragma once

// Writing a small file whole: the content goes to a new file beside the
// target, which is then renamed over the target's name. A reader (a desktop
// reading its menus at logon, a file manager its actions) never sees half a
// file, and a link planted under the name is replaced, never written
// through. Built only on POSIX.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kestrova::platform::posix {

// Writes `content` to `file` with the permission bits `mode`, replacing a
// file of that name; the folder must exist. Nothing on success, else the
// system's description of the failure and the file's path.
std::optional<std::string> replace_file(const std::filesystem::path& file, std::string_view content,
                                        mode_t mode);

// Writes all of `content` to `descriptor`, going on after an interrupted
// write; false with errno set on a failure.
bool write_all(int descriptor, std::string_view content);

// The system's description of `error_number`, then ": " and `file`.
std::string describe_error(int error_number, const std::filesystem::path& file);

}  // namespace kestrova::platform::posix
