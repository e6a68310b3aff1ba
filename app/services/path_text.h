#pragma once

// The GUI's one conversion between file-system paths and Qt's texts: what
// a widget shows or the user types, and the path that operations use.

#include <QString>
#include <filesystem>

namespace kestrova {

QString path_to_qstring(const std::filesystem::path& path);
std::filesystem::path qstring_to_path(const QString& text);

}  // namespace kestrova
