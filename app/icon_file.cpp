#include "app/icon_file.h"

#include <QImageReader>
#include <system_error>

#include "app/services/path_text.h"

namespace kestrova {

IconFile load_icon_file(const std::filesystem::path& file) {
    IconFile result;
    std::error_code error;
    // With an error_code a failed lookup does not throw; a folder or an unreachable path also ends
    // up as missing.
    if (!std::filesystem::is_regular_file(file, error)) {
        result.status = IconFile::Status::missing;
        return result;
    }
    const QString name = path_to_qstring(file);
    QImageReader reader(name);
    // QIcon reports no decoding error, so the image is decoded once here to obtain one.
    if (reader.read().isNull()) {
        result.status = IconFile::Status::unreadable;
        result.error = reader.errorString();
        return result;
    }
    result.icon = QIcon(name);
    result.status = IconFile::Status::loaded;
    return result;
}

}  // namespace kestrova
