#include "app/services/file_opener.h"

#include <QDesktopServices>

#include "app/settings/path_text.h"
#include "platform/open_file.h"

namespace kestrova {

std::optional<std::string> open_through_desktop_services(
    const QUrl& url, const std::function<std::optional<std::string>()>& fallback) {
    if (QDesktopServices::openUrl(url)) {
        return std::nullopt;
    }
    return fallback();
}

FileOpener desktop_file_opener() {
    return [](const std::filesystem::path& file) -> std::optional<std::string> {
        const auto platform_opener = [&file] {
            return platform::open_with_default_application(file);
        };
        const QString text = path_to_qstring(file);
        if (qstring_to_path(text) != file) {
            return platform_opener();
        }
        return open_through_desktop_services(QUrl::fromLocalFile(text), platform_opener);
    };
}

}  // namespace kestrova
