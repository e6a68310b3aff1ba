#pragma once

// The seam through which the tabs open a file with its default application,
// so that tests see the request instead of a real application starting.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace kestrova {

// Opens a file with its default application: nothing on success, else why
// no application could be started.
using FileOpener = std::function<std::optional<std::string>(const std::filesystem::path& file)>;

}  // namespace kestrova
