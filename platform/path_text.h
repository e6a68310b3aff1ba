#pragma once

// A path as UTF-8 text and back: the one conversion between paths and the
// text that the catalogue, the logs and the user interface hold. On POSIX
// the text is the path's own bytes, so any byte sequence survives, whether
// or not it is valid UTF-8; on Windows it is the UTF-8 form of the path's
// UTF-16, never the ANSI code page.

#include <filesystem>
#include <string>
#include <string_view>

namespace kestrova::platform {

std::string path_to_utf8(const std::filesystem::path& path);

// The inverse of path_to_utf8().
std::filesystem::path path_from_utf8(std::string_view text);

// The characters that separate the parts of a path in that text, the one
// the system writes first: "/" on POSIX; on Windows the backslash, then
// "/", which separates there too.
std::string_view path_separators();

}  // namespace kestrova::platform
