#include "app/services/path_text.h"

#include <QFile>

namespace kestrova {

QString path_to_qstring(const std::filesystem::path& path) {
    return QFile::decodeName(QByteArray::fromStdString(path.string()));
}

std::filesystem::path qstring_to_path(const QString& text) {
    return std::filesystem::path(QFile::encodeName(text).toStdString());
}

}  // namespace kestrova
