#pragma once

#include <array>
#include <string>
#include <string_view>

#include "app/services/project_version.h"

namespace kestrova {

// The program's version, as the build declares it.
inline constexpr std::string_view VERSION = kProjectVersion;

std::string get_version();

// (major, minor, patch, build) from the version text split at "."; missing
// parts are 0 and parts beyond the fourth are ignored.
std::array<int, 4> get_version_tuple(std::string_view version = VERSION);

}  // namespace kestrova
