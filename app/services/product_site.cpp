#include "app/services/product_site.h"

#include <QtGlobal>

#include "app/services/file_opener.h"
#include "platform/open_file.h"

namespace kestrova {

QString product_web_site() {
    QString site = qEnvironmentVariable(kProductSiteVariable);
    if (site.isEmpty()) {
        return QString::fromUtf8(kProductWebSite.data(),
                                 static_cast<qsizetype>(kProductWebSite.size()));
    }
    if (!site.endsWith(u'/')) {
        site += u'/';
    }
    return site;
}

QString product_page_address(std::string_view page) {
    return product_web_site() + QString::fromUtf8(page.data(), static_cast<qsizetype>(page.size()));
}

AddressOpener system_address_opener() {
    return [](const QString& address) {
        return open_through_desktop_services(QUrl(address), [&address] {
            return platform::open_web_address(address.toStdString());
        });
    };
}

}  // namespace kestrova
