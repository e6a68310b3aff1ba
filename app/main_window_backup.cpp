// The main window's backup entry points: the daily scheduler, the tray's
// two backup actions.
#include <QTabWidget>
#include <exception>

#include "app/backup_plan/backup_start.h"
#include "app/backup_scheduler.h"
#include "app/main_window.h"
#include "app/tab_index.h"
#include "engine/logging.h"

namespace kestrova {

void KestrovaGUI::setup_backup_timer() {
    if (scheduler_ != nullptr) {
        scheduler_->setup();
    }
}

void KestrovaGUI::start_backup_timer() {
    if (scheduler_ != nullptr) {
        scheduler_->start_ticking();
    }
}

void KestrovaGUI::check_backup_schedule() {
    if (scheduler_ != nullptr) {
        scheduler_->check();
    }
}

void KestrovaGUI::run_backup() {
    start_backup_of_the_day(UnavailableNotice::message_box);
}

BackupStart KestrovaGUI::start_backup_of_the_day(UnavailableNotice notice) {
    try {
        const BackupStart start = services_.backup->run_backup(notice);
        // Only a run that really started is the day's backup: a day refused
        // (a backup drive not connected) is tried again.
        if (start == BackupStart::started) {
            record_backup_started(settings_, services_.clock->now().date());
        }
        return start;
    } catch (const std::exception& error) {
        logger_->error("Backup failed: {}", error.what());
        services_.dialogs->critical(this, tr("Backup Error"),
                                    tr("Backup failed: %1").arg(QString::fromUtf8(error.what())));
    } catch (...) {
        logger_->error("Backup failed: unknown error");
        services_.dialogs->critical(this, tr("Backup Error"), tr("Backup failed: unknown error"));
    }
    return BackupStart::refused;
}

void KestrovaGUI::run_manual_backup() {
    logger_->info("Manual backup triggered");
    run_backup();
}

void KestrovaGUI::backup_and_shutdown() {
    logger_->info("Backup and shutdown triggered from system tray");
    show();
    tab_widget_->setCurrentIndex(tab_position(TabIndex::backup));
    start_backup_and_shutdown();
}

void KestrovaGUI::start_backup_and_shutdown() {
    services_.backup->set_shutdown_pending();
    services_.backup->run_backup(UnavailableNotice::message_box);
}

void KestrovaGUI::start_first_backup() {
    services_.backup->run_backup(UnavailableNotice::message_box);
}

}  // namespace kestrova
