#include "app/product_site.h"

#include "platform/open_file.h"

namespace kestrova {

QString product_page_address(std::string_view page) {
    return QString::fromUtf8(kProductWebSite.data(),
                             static_cast<qsizetype>(kProductWebSite.size())) +
           QString::fromUtf8(page.data(), static_cast<qsizetype>(page.size()));
}

AddressOpener system_address_opener() {
    return [](const QString& address) { return platform::open_web_address(address.toStdString()); };
}

}  // namespace kestrova
