#pragma once

// The texts that tell how a backup ended: the worker's last line, the
// Backup tab's warning and the shutdown countdown share those of failed
// files; the desktop notification of a run that ended while the window was
// hidden, and the last backup that the tray's tooltip names, share the
// short results.

#include <QDateTime>
#include <QString>

#include "app/services/desktop_notifier.h"
#include "engine/catalogue/database_records.h"
#include "tabs/run_totals.h"

namespace kestrova {

// "1 file could not be backed up", "3 files could not be backed up".
QString files_not_backed_up_text(int failed_files);

// Where the user sees which files failed, and why.
QString failed_files_shown_where_text();

// "2.1 GB", "512 B": one decimal, units in steps of 1024.
QString short_size_text(std::int64_t bytes);

// The short results: "Backup completed: 1,204 files, 2.1 GB", "Backup
// completed with 3 failed files", "Backup failed: {reason}" (a message that
// begins with "Backup " as it is; "Backup failed" without one).
QString completed_result_text(RunTotals totals);
QString completed_with_failed_files_result_text(std::int64_t failed_files);
QString failed_result_text(const QString& message);

// The notification of a run's end: one of the short results, critical
// for a failure.
DesktopNotification run_end_notification(bool success, const QString& message, int failed_files,
                                         RunTotals totals);

// The last backup as the tray's tooltip names it: when, and how it ended.
struct LastBackup {
    QDateTime when;
    QString result;
};

// The last backup that a session row of the catalogue tells of: its start
// and its status in the short results' words.
LastBackup last_backup_of(const BackupSession& session);

}  // namespace kestrova
