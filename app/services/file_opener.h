#pragma once

// The seam through which the tabs open a file with its default application,
// so that tests see the request instead of a real application starting;
// and the production opener behind it.

#include <QUrl>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace kestrova {

// Opens a file with its default application: nothing on success, else why
// no application could be started.
using FileOpener = std::function<std::optional<std::string>(const std::filesystem::path& file)>;

// Asks Qt's desktop services to open `url` (inside a sandbox they go
// through the desktop portal); where they cannot, `fallback` is asked
// instead and its answer is the answer.
std::optional<std::string> open_through_desktop_services(
    const QUrl& url, const std::function<std::optional<std::string>()>& fallback);

// Opens files through Qt's desktop services, with the platform's opener
// (xdg-open here) as the fallback. A file whose name has no text of its
// own (bytes that are not UTF-8) goes to the platform's opener directly,
// which takes the name's bytes as they are.
FileOpener desktop_file_opener();

}  // namespace kestrova
