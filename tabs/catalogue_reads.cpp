#include "tabs/catalogue_reads.h"

#include <QCoreApplication>

#include "engine/catalogue/database.h"

namespace kestrova {
namespace {

// The context of this file's texts in the translations.
struct CatalogueReadTexts {
    Q_DECLARE_TR_FUNCTIONS(CatalogueReadTexts)
};

}  // namespace

DatabaseOptions catalogue_read_options(std::chrono::milliseconds busy_timeout) {
    DatabaseOptions options;
    options.query_timeout = busy_timeout;
    return options;
}

bool is_catalogue_busy(const std::exception& failure) {
    const auto* error = dynamic_cast<const DatabaseError*>(&failure);
    return error != nullptr &&
           (error->primary_code() == SQLITE_BUSY || error->primary_code() == SQLITE_LOCKED);
}

QString unread_catalogue_text(const std::exception& failure) {
    if (is_catalogue_busy(failure)) {
        return CatalogueReadTexts::tr(
            "⚠️ The backup catalogue is busy: another program is writing to it, so what it "
            "holds could not be read. Refresh to try again.");
    }
    return CatalogueReadTexts::tr("⚠️ The backup catalogue could not be read: ") +
           QString::fromUtf8(failure.what());
}

}  // namespace kestrova
