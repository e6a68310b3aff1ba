#pragma once

// The GUI's one conversion between file-system paths and Qt's texts, on top
// of the platform's UTF-8 path text: on Windows the path's own UTF-16, on
// POSIX its bytes read as UTF-8. A name whose bytes are not UTF-8 shows with
// replacement characters and does not come back from its text, so what the
// GUI keeps for an operation on such a file is the path (or the catalogue's
// bytes), never the shown text.

#include <QString>
#include <filesystem>

namespace kestrova {

QString path_to_qstring(const std::filesystem::path& path);
std::filesystem::path qstring_to_path(const QString& text);

}  // namespace kestrova
