#pragma once

// The temporary files that restores cut off midway (the program killed, the
// computer switched off) leave beside the files they were restoring, in the
// user's own folders: ".{name}.kvtmp-XXXXXX". The next restore into such a
// folder removes them.

#include <spdlog/logger.h>

#include <chrono>
#include <cstddef>
#include <filesystem>

namespace kestrova {

// A temporary file younger than this may belong to a copy still under way.
inline constexpr std::chrono::seconds kLeftoverMinimumAge{60};

// Removes the regular files directly in `folder` whose names have the form
// of a copy's temporary file and that were last written at least
// `minimum_age` ago; anything else stays. Answers how many went; removals
// are logged on `logger`, failures quietly skipped.
std::size_t remove_leftover_temporary_files(const std::filesystem::path& folder,
                                            std::chrono::seconds minimum_age,
                                            spdlog::logger& logger);

}  // namespace kestrova
