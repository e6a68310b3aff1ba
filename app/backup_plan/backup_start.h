#pragma once

// What a backup of the application's settings checks before it starts, and
// what it records: the same for the Backup tab's "Run Backup Now" and for
// `kestrova-cli run` (see backup_plan.h).
//
// Before: the backup directory and the source directory must be configured,
// and the backup directory must still hold the backup set the settings know
// (backup_location.h). After the start: today is the day of the last
// backup (`last_backup_date`), since a day refused is tried again. After
// the run: the settings keep the identity of the set it ran on.

#include <spdlog/logger.h>

#include <QDate>
#include <QString>
#include <chrono>
#include <optional>
#include <string>

#include "app/backup_plan/backup_location.h"

namespace kestrova {

class AppSettings;

enum class StartRefusal {
    none,
    not_configured,          // no source or backup directory in the settings
    location_not_available,  // see StartCheck::location.state
};

struct StartCheck {
    StartRefusal refusal = StartRefusal::not_configured;
    QString backup_directory;  // as the settings hold it
    LocationCheck location;    // when the directories are configured
};

// Checks the settings' backup directory against the identity they know. A
// catalogue that cannot be read (busy, damaged) reaches the caller as an
// exception; `busy_timeout` as for check_backup_location.
StartCheck check_backup_start(const AppSettings& settings,
                              std::optional<std::chrono::milliseconds> busy_timeout = std::nullopt);

// Why a location is not available, in a sentence: "This folder no longer
// holds the backup catalogue ..." or "The kestrova.db in this folder
// belongs to another backup set.".
QString unavailable_location_reason(LocationState state);

// A run of the settings has really started on `today`.
void record_backup_started(AppSettings& settings, const QDate& today);

// After a run in `directory` that started on the set `started_on` (empty:
// none was there, so the run started one): the settings keep the identity
// of the catalogue there, unless the settings now name another directory
// or a drive put in the place of the first holds another set. Errors are
// logged on `logger`.
void remember_backup_set(AppSettings& settings, const QString& directory,
                         const std::string& started_on,
                         std::optional<std::chrono::milliseconds> busy_timeout,
                         spdlog::logger& logger);

}  // namespace kestrova
