#pragma once

// Loading an icon image from the resource folder, telling a missing file
// from one that cannot be read.

#include <QIcon>
#include <QString>
#include <filesystem>

namespace kestrova {

// The window and tray icon in the resource folder.
inline constexpr const char* kWindowIconFileName = "icon.ico";

struct IconFile {
    enum class Status { loaded, missing, unreadable };
    Status status = Status::missing;
    QIcon icon;
    QString error;  // why an existing file could not be read
};

IconFile load_icon_file(const std::filesystem::path& file);

}  // namespace kestrova
