#pragma once

// Opening a file with the desktop's default application for its type, the
// way a double-click in the file manager would. Does not wait for the
// application.

#include <filesystem>
#include <optional>
#include <string>

namespace kestrova::platform {

// Nothing when an application was asked to open `file`; otherwise why none
// could be (no opener program, or the system found no application).
std::optional<std::string> open_with_default_application(const std::filesystem::path& file);

}  // namespace kestrova::platform
