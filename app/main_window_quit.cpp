// The main window's ways out: the close question, the tray's Exit, and
// leaving the event loop.
#include <QCloseEvent>

#include "app/main_window.h"
#include "engine/logging.h"
#include "tabs/recovery_tab.h"

namespace kestrova {

void KestrovaGUI::closeEvent(QCloseEvent* event) {
    if (quitting_ || setup_cancelled_) {
        event->accept();
        return;
    }
    const QMessageBox::StandardButton answer =
        services_.dialogs->question(this, QStringLiteral("Close Kestrova"),
                                    QStringLiteral("What would you like to do?\n\n"
                                                   "Yes - Minimize to system tray (keeps running)\n"
                                                   "No - Exit completely"),
                                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                    QMessageBox::Yes, QMessageBox::Cancel);

    if (answer == QMessageBox::No) {
        event->accept();
        quit_now("Application closing via X button");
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
            QStringLiteral("Kestrova"),
            QStringLiteral(
                "Application minimized to system tray. Right-click the tray icon to exit."),
            TrayMessageIcon::information, 2000);
    }
}

void KestrovaGUI::quit_application() {
    const QMessageBox::StandardButton answer = services_.dialogs->question(
        this, QStringLiteral("Quit Kestrova"),
        QStringLiteral("Are you sure you want to quit Kestrova?\n\n"
                       "Scheduled backups will not run while the application is closed."),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No, QMessageBox::No);
    if (answer == QMessageBox::Yes) {
        quit_now("Application closing");
    }
}

void KestrovaGUI::quit_now(const char* log_message) {
    // From here on a close request (the window system closing every window on
    // the way out) is accepted without asking again.
    quitting_ = true;
    logger_->info(log_message);
    cancel_backup_for_quit();
    // The copies extracted for comparison tools live until now.
    if (recovery_tab_ != nullptr) {
        recovery_tab_->remove_comparison_folders();
    }
    services_.exit_application(0);
}

}  // namespace kestrova
