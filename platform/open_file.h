#pragma once

// Opening a file with the desktop's default application for its type, the
// way a double-click in the file manager would. Does not wait for the
// application.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kestrova::platform {

// Nothing when an application was asked to open `file`; otherwise why none
// could be (no opener program, or the system found no application).
std::optional<std::string> open_with_default_application(const std::filesystem::path& file);

// Opens a web address in the default web browser, likewise without waiting.
std::optional<std::string> open_web_address(std::string_view address);

}  // namespace kestrova::platform
