#include "app/backup_plan/backup_start.h"

#include <QCoreApplication>
#include <exception>

#include "app/settings/path_text.h"
#include "app/settings/settings.h"

namespace kestrova {
namespace {

// The context of this file's texts in the translations.
struct BackupStartTexts {
    Q_DECLARE_TR_FUNCTIONS(BackupStartTexts)
};

}  // namespace

StartCheck check_backup_start(const AppSettings& settings,
                              std::optional<std::chrono::milliseconds> busy_timeout) {
    StartCheck check;
    check.backup_directory = settings.backup_directory();
    if (settings.source_directory().isEmpty() || check.backup_directory.isEmpty()) {
        return check;
    }
    check.location = check_backup_location(qstring_to_path(check.backup_directory),
                                           settings.backup_catalogue_id().toStdString(),
                                           !settings.last_backup_date().isEmpty(), busy_timeout);
    check.refusal =
        check.location.available() ? StartRefusal::none : StartRefusal::location_not_available;
    return check;
}

QString unavailable_location_reason(LocationState state) {
    return state == LocationState::other_set
               ? BackupStartTexts::tr(
                     "The kestrova.db in this folder belongs to another backup set.")
               : BackupStartTexts::tr(
                     "This folder no longer holds the backup catalogue (kestrova.db) of the "
                     "backups made there.");
}

void record_backup_started(AppSettings& settings, const QDate& today) {
    settings.set_last_backup_date(date_text(today));
}

void remember_backup_set(AppSettings& settings, const QString& directory,
                         const std::string& started_on,
                         std::optional<std::chrono::milliseconds> busy_timeout,
                         spdlog::logger& logger) {
    if (directory.isEmpty() || settings.backup_directory() != directory) {
        return;
    }
    try {
        // The set the run started on, or the one it started: a drive put in
        // the place of the first during the run is not taken for it.
        const std::string id = catalogue_identity(qstring_to_path(directory), busy_timeout);
        if (!id.empty() && (started_on.empty() || id == started_on)) {
            settings.set_backup_catalogue_id(QString::fromStdString(id));
            settings.sync();
        }
    } catch (const std::exception& error) {
        logger.error("Cannot read the identity of the backup catalogue: {}", error.what());
    }
}

}  // namespace kestrova
