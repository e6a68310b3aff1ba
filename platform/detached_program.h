#pragma once

// Starting a program that outlives the call: a comparison tool, or the
// desktop's opener of files. The program gets its arguments exactly as
// given, never through a shell; nobody waits for it or watches it.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kestrova::platform {

// Starts `program` (a path, or a name looked up on PATH) with `arguments`,
// which do not include the program's own name. Nothing when it started;
// otherwise the operating system's reason.
std::optional<std::string> start_detached(const std::filesystem::path& program,
                                          const std::vector<std::filesystem::path>& arguments);

}  // namespace kestrova::platform
