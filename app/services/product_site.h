#pragma once

// The product web site: the one place that names its address. The site
// lies outside the program, which only opens its pages in the browser.

#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kestrova {

// A reserved example domain: no real site answers there yet.
inline constexpr std::string_view kProductWebSite = "https://kestrova.example.com/";

// Tests and trials point the program at a site of their own with this
// variable; when set and not empty it replaces kProductWebSite.
inline constexpr char kProductSiteVariable[] = "KESTROVA_PRODUCT_SITE";

// The site's address, always ending in "/".
QString product_web_site();

// The full address of one page of the site, e.g. "terms.html".
QString product_page_address(std::string_view page);

// Opens an address in the default web browser: nothing when a browser was
// asked to, else why none could be. Tests see the request instead.
using AddressOpener = std::function<std::optional<std::string>(const QString& address)>;

// The desktop's browser start: Qt's desktop services, with the platform's
// opener as the fallback (app/services/file_opener.h).
AddressOpener system_address_opener();

}  // namespace kestrova
