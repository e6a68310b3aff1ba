#pragma once

// Bytes as one line of plain text, for the small text files the engine
// keeps beside the copies (session markers, the prune journal): bytes that
// are not printable ASCII, and "%", are written as "%" and two upper-case
// hex digits, so any name a file system allows survives.

#include <optional>
#include <string>
#include <string_view>

namespace kestrova {

std::string escaped_bytes(std::string_view bytes);

// The bytes again; none when `text` holds a "%" not followed by two hex
// digits.
std::optional<std::string> unescaped_bytes(std::string_view text);

}  // namespace kestrova
