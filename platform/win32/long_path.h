#pragma once

// Paths for the Windows file API in their extended-length form
// ("\\?\C:\..." or "\\?\UNC\server\share\..."), so that a path longer than
// MAX_PATH works like any other. The system does not normalise a path that
// carries the prefix, so the form is made absolute and normalised first.

#include <filesystem>
#include <string>

namespace kestrova::platform::win32 {

// `path` in its extended-length form. A path that already carries a
// "\\?\" or "\\.\" prefix, or that cannot be made absolute, stays as given.
std::wstring extended_path(const std::filesystem::path& path);

}  // namespace kestrova::platform::win32
