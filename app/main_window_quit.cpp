// The main window's ways out: the close question, the tray's Exit, the
// backup that `backup_on_shutdown` offers before Kestrova closes, and the
// running backup that quitting stops first: Kestrova never ends in the
// middle of a run.

#include <QCloseEvent>
#include <QMessageBox>
#include <QTabWidget>
#include <string>

#include "app/main_window.h"
#include "app/tab_index.h"
#include "engine/logging.h"
#include "tabs/recovery_tab.h"

namespace kestrova {
namespace {

QMessageBox::StandardButton ask_backup_before_closing(UserDialogs& dialogs, QWidget* parent) {
    return dialogs.question(
        parent, kestrova::KestrovaGUI::tr("Backup Before Closing"),
        kestrova::KestrovaGUI::tr("Would you like to run a backup before Kestrova closes?\n\n"
                                  "Yes - Run a backup now and close when it has finished\n"
                                  "No - Close without a backup"),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes,
        QMessageBox::Cancel);
}

QMessageBox::StandardButton ask_stop_running_backup(UserDialogs& dialogs, QWidget* parent) {
    return dialogs.question(parent, kestrova::KestrovaGUI::tr("Quit Kestrova"),
                            kestrova::KestrovaGUI::tr("A backup is running. Stop it and quit?"),
                            QMessageBox::Yes | QMessageBox::No, QMessageBox::No, QMessageBox::No);
}

}  // namespace

void KestrovaGUI::closeEvent(QCloseEvent* event) {
    if (quitting_ || setup_cancelled_) {
        event->accept();
        return;
    }
    if (quit_after_stopped_backup_) {
        // Kestrova ends by itself once the stopped run has ended; closing
        // the last window now would end it in the middle of the run.
        event->ignore();
        return;
    }
    const QMessageBox::StandardButton answer =
        services_.dialogs->question(this, tr("Close Kestrova"),
                                    tr("What would you like to do?\n\n"
                                       "Yes - Minimize to system tray (keeps running)\n"
                                       "No - Exit completely"),
                                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                    QMessageBox::Yes, QMessageBox::Cancel);

    if (answer == QMessageBox::No) {
        if (quit_or_back_up_first("Application closing via X button")) {
            event->accept();
        } else {
            event->ignore();
        }
        return;
    }
    event->ignore();
    if (answer != QMessageBox::Yes) {
        return;
    }
    const bool tray_available = tray_icon_ != nullptr && tray_icon_->is_system_tray_available();
    if (!tray_available) {
        // Without a tray a hidden window could never be brought back.
        showMinimized();
        return;
    }
    hide();
    if (settings_.show_tray_notification()) {
        tray_icon_->show_message(
            tr("Kestrova"),
            tr("Application minimized to system tray. Right-click the tray icon to exit."),
            TrayMessageIcon::information, 2000);
    }
}

void KestrovaGUI::quit_application() {
    if (services_.backup->is_backup_running()) {
        // The one question that matters now.
        stop_backup_and_quit("Application closing");
        return;
    }
    const QMessageBox::StandardButton answer = services_.dialogs->question(
        this, tr("Quit Kestrova"),
        tr("Are you sure you want to quit Kestrova?\n\n"
           "Scheduled backups will not run while the application is closed."),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No, QMessageBox::No);
    if (answer == QMessageBox::Yes) {
        quit_or_back_up_first("Application closing");
    }
}

bool KestrovaGUI::quit_or_back_up_first(const char* log_message) {
    // A backup under way is not the moment to offer another.
    if (services_.backup->is_backup_running()) {
        stop_backup_and_quit(log_message);
        return false;
    }
    if (!settings_.backup_on_shutdown()) {
        quit_now(log_message);
        return true;
    }
    switch (ask_backup_before_closing(*services_.dialogs, this)) {
        case QMessageBox::Yes:
            if (start_backup_before_closing(log_message)) {
                return false;
            }
            break;
        case QMessageBox::No:
            break;
        default:
            // Cancel or Escape: Kestrova keeps running as it was.
            return false;
    }
    quit_now(log_message);
    return true;
}

bool KestrovaGUI::start_backup_before_closing(const char* log_message) {
    logger_->info("Running backup before closing");
    // The window stays as it is, hidden or shown; shown, it turns to the
    // Backup tab, whose progress tells why Kestrova has not closed yet.
    if (isVisible()) {
        tab_widget_->setCurrentIndex(tab_position(TabIndex::backup));
    }
    run_backup();
    if (!services_.backup->is_backup_running()) {
        // Refused by the tab or failed, each saying why: nothing to wait for.
        logger_->info("Backup before closing did not start");
        return false;
    }
    services_.backup->close_after_backup(
        [this, message = std::string(log_message)] { quit_after_backup(message); });
    return true;
}

void KestrovaGUI::stop_backup_and_quit(const char* log_message) {
    if (quit_after_stopped_backup_) {
        return;  // asked and answered already; the run is stopping
    }
    if (ask_stop_running_backup(*services_.dialogs, this) != QMessageBox::Yes) {
        return;
    }
    quit_now(log_message);
}

void KestrovaGUI::quit_without_asking() {
    quit_now("Application closing");
}

void KestrovaGUI::quit_now(const char* log_message) {
    logger_->info(log_message);
    if (services_.backup != nullptr && services_.backup->is_backup_running()) {
        // The run stops within about a second, records what it copied and
        // closes its session; only then does Kestrova end.
        logger_->info("Cancelling the running backup before quitting");
        quit_after_stopped_backup_ = true;
        services_.backup->close_after_backup([this] {
            logger_->info("The running backup has stopped");
            quitting_ = true;
            end_application();
        });
        services_.backup->stop_backup();
        return;
    }
    // From here on a close request (the window system closing every window on
    // the way out) is accepted without asking again.
    quitting_ = true;
    end_application();
}

void KestrovaGUI::quit_after_backup(const std::string& log_message) {
    // The backup has ended, so nothing is stopped (its thread may still be
    // on its last steps, which `is_backup_running` would count).
    quitting_ = true;
    logger_->info("Backup before closing finished");
    logger_->info(log_message);
    end_application();
}

void KestrovaGUI::end_application() {
    // The copies extracted for comparison tools live until now.
    if (recovery_tab_ != nullptr) {
        recovery_tab_->remove_comparison_folders();
    }
    services_.exit_application(0);
}

}  // namespace kestrova
