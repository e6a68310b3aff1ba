#pragma once

// The holder's record in the instance lock file: its process id in decimal,
// optionally followed by a line end. Shared by both systems' search for the
// running instance.

#include <cstdint>
#include <optional>
#include <string_view>

namespace kestrova::platform {

// The process id that `text` records; nothing when it records none, or an
// id no instance can have (0 and 1: the system's own).
std::optional<std::int64_t> parse_instance_record(std::string_view text);

}  // namespace kestrova::platform
