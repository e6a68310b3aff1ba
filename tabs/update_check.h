#pragma once

// The update check of the about panel: fetch the update document
// "version.json" from the product web site, compare its version with the
// running one and tell the user, offering to open the download page when a
// newer version is out.

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <array>
#include <chrono>
#include <functional>
#include <optional>
#include <variant>

#include "app/services/product_site.h"

class QWidget;

namespace kestrova {

class UserDialogs;

inline constexpr std::chrono::milliseconds kUpdateCheckTimeout{5000};

// A version text as four whole numbers: split at ".", padded with 0 parts
// to four, parts after the fourth ignored. Nothing when a part is not a
// whole number.
std::optional<std::array<qint64, 4>> version_numbers(const QString& version);

// The body of a successful fetch, or the description of the failure.
struct FetchFailure {
    QString error;
};
using FetchResult = std::variant<QByteArray, FetchFailure>;
// One GET of `address`; waits for the answer (the GUI stays in an event
// loop of its own meanwhile).
using DocumentFetcher = std::function<FetchResult(const QUrl& address)>;

// HTTPS GET with a time limit, redirects followed, certificates checked by
// the system's rules, no headers of the program's own.
DocumentFetcher network_fetcher(std::chrono::milliseconds timeout = kUpdateCheckTimeout);

struct UpdateCheck {
    QString current_version;  // the running version text
    QUrl document_address;    // the site's version.json
    QString download_page;    // the site's main.html#download
    DocumentFetcher fetch;
    AddressOpener open_address;
};

// The production check: the running version, the product web site's
// addresses, the network and the default browser.
UpdateCheck default_update_check();

// The "Check for Updates" button: every outcome is a message box.
void check_for_updates(QWidget* parent, UserDialogs& dialogs, const UpdateCheck& check);

}  // namespace kestrova
