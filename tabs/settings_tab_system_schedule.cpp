// The Settings tab's "Run scheduled backups even when Kestrova is not
// running": on "Save Settings" the system's task for the daily backup is
// written with the saved time, or removed. The option is stored as on only
// when the task was written, since the application's scheduler stands down
// while it is on: a failed write must not leave days without a backup.

#include <QCheckBox>
#include <QTime>
#include <QTimeEdit>

#include "app/services/user_dialogs.h"
#include "engine/logging.h"
#include "tabs/settings_tab.h"

namespace kestrova {

void SettingsTab::apply_system_schedule() {
    const auto logger = logging::get(logging::kGuiLogger);
    const SystemSchedule& schedule = services_.system_schedule;
    const bool wanted = schedule_enabled_->isChecked() && run_without_app_->isChecked();
    if (!wanted) {
        settings_.set_scheduled_backup_without_app(false);
        if (const auto error = schedule.remove()) {
            logger->error("Cannot remove the system's task for scheduled backups: {}", *error);
            services_.dialogs->warning(
                this, tr("Scheduled Backup Error"),
                tr("Could not remove the system's task for scheduled backups:\n%1\n\n"
                   "Until it is removed, the system may also start the daily backup.")
                    .arg(QString::fromStdString(*error)));
        }
        return;
    }
    const QTime time = schedule_time_->time();
    if (const auto error =
            schedule.write(time.hour(), time.minute(), catch_up_missed_backup_->isChecked())) {
        logger->error("Cannot set up the system's task for scheduled backups: {}", *error);
        // Nothing half-made stays behind.
        schedule.remove();
        settings_.set_scheduled_backup_without_app(false);
        run_without_app_->setChecked(false);
        services_.dialogs->warning(
            this, tr("Scheduled Backup Error"),
            tr("Could not set up scheduled backups while Kestrova is not running:\n%1\n\n"
               "Kestrova runs the scheduled backups itself while it is running.")
                .arg(QString::fromStdString(*error)));
        return;
    }
    logger->info("Scheduled backups run from the system's scheduler at {}",
                 time.toString(QStringLiteral("HH:mm")).toStdString());
    settings_.set_scheduled_backup_without_app(true);
}

}  // namespace kestrova
