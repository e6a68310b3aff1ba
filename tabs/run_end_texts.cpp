#include "tabs/run_end_texts.h"

#include <QCoreApplication>
#include <array>

#include "tabs/history_rows.h"

namespace kestrova {
namespace {

// The context of this file's texts in the translations.
struct RunEndTexts {
    Q_DECLARE_TR_FUNCTIONS(RunEndTexts)
};

}  // namespace

QString files_not_backed_up_text(int failed_files) {
    if (failed_files == 1) {
        return RunEndTexts::tr("1 file could not be backed up");
    }
    return RunEndTexts::tr("%1 files could not be backed up").arg(failed_files);
}

QString failed_files_shown_where_text() {
    return RunEndTexts::tr(
        "The Failed column of Recent Backups counts them: double-click its number to see "
        "which files could not be backed up, and why.");
}

QString short_size_text(std::int64_t bytes) {
    static constexpr std::array<const char*, 5> kUnits = {"KB", "MB", "GB", "TB", "PB"};
    if (bytes < 1024) {
        return RunEndTexts::tr("%1 B").arg(bytes);
    }
    double value = static_cast<double>(bytes) / 1024.0;
    std::size_t unit = 0;
    while (value >= 1024.0 && unit + 1 < kUnits.size()) {
        value /= 1024.0;
        ++unit;
    }
    return QString::number(value, 'f', 1) + QLatin1Char(' ') + QLatin1String(kUnits[unit]);
}

QString completed_result_text(RunTotals totals) {
    return RunEndTexts::tr("Backup completed: %1 %2, %3")
        .arg(history::with_thousands_separators(totals.files),
             totals.files == 1 ? RunEndTexts::tr("file") : RunEndTexts::tr("files"),
             short_size_text(totals.bytes));
}

QString completed_with_failed_files_result_text(std::int64_t failed_files) {
    return RunEndTexts::tr("Backup completed with %1 failed %2")
        .arg(history::with_thousands_separators(failed_files),
             failed_files == 1 ? RunEndTexts::tr("file") : RunEndTexts::tr("files"));
}

QString failed_result_text(const QString& message) {
    if (message.isEmpty()) {
        return RunEndTexts::tr("Backup failed");
    }
    // A message that names the backup says it all ("Backup failed: ...",
    // "Backup cancelled by user.").
    if (message.startsWith(RunEndTexts::tr("Backup "))) {
        return message;
    }
    return RunEndTexts::tr("Backup failed: ") + message;
}

DesktopNotification run_end_notification(bool success, const QString& message, int failed_files,
                                         RunTotals totals) {
    DesktopNotification notification;
    notification.title = RunEndTexts::tr("Kestrova");
    if (!success) {
        notification.text = failed_result_text(message);
        notification.urgency = NotificationUrgency::critical;
    } else if (failed_files > 0) {
        notification.text = completed_with_failed_files_result_text(failed_files);
    } else {
        notification.text = completed_result_text(totals);
    }
    return notification;
}

LastBackup last_backup_of(const BackupSession& session) {
    LastBackup last;
    last.when = history::created_at_time(QString::fromStdString(session.created_at))
                    .value_or(QDateTime())
                    .toLocalTime();
    if (session.status == kStatusCompleted) {
        last.result = session.files_failed > 0
                          ? completed_with_failed_files_result_text(session.files_failed)
                          : completed_result_text({session.files_added + session.files_modified,
                                                   session.total_size_bytes});
    } else if (session.status == kStatusFailed) {
        last.result =
            failed_result_text(QString::fromStdString(session.error_message.value_or("")));
    } else if (session.status == kStatusInterrupted) {
        last.result = RunEndTexts::tr("Backup interrupted");
    } else {
        last.result = RunEndTexts::tr("Backup in progress");
    }
    return last;
}

}  // namespace kestrova
