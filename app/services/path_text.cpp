#include "app/services/path_text.h"

#include <QByteArray>
#include <string>
#include <string_view>

#include "platform/path_text.h"

namespace kestrova {

QString path_to_qstring(const std::filesystem::path& path) {
    const std::string text = platform::path_to_utf8(path);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::filesystem::path qstring_to_path(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return platform::path_from_utf8(
        std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

}  // namespace kestrova
