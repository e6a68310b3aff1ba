// Backup and shut down: the question, the countdown after a backup that
// reached its end (failed files or not), and the shutdown itself.

#include "engine/logging.h"
#include "tabs/backup_tab.h"
#include "tabs/shutdown_countdown_dialog.h"

namespace kestrova {

void BackupTab::run_backup_and_shutdown() {
    const QMessageBox::StandardButton answer = services_.dialogs->question(
        this, tr("Backup & Shutdown"),
        tr("This will run a backup and then automatically shutdown your computer.\n\n"
           "Are you sure you want to continue?"),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes) {
        return;
    }
    shutdown_pending = true;
    run_backup();
}

void BackupTab::show_shutdown_countdown(int failed_files) {
    ShutdownCountdownDialog dialog(services_.countdown_tick, this, failed_files);
    connect(&dialog, &ShutdownCountdownDialog::countdown_elapsed, this,
            &BackupTab::perform_shutdown);
    dialog.start();
    const int result = services_.dialogs->run_modal(dialog);
    if (result == QDialog::Rejected) {
        services_.dialogs->information(this, tr("Shutdown Cancelled"),
                                       tr("Computer shutdown has been cancelled."));
    }
}

void BackupTab::perform_shutdown() {
    const platform::ShutdownCommand command = platform::shutdown_command();
    if (const std::optional<std::string> failure = services_.run_shutdown(command)) {
        logging::get(logging::kRootLogger)->error("Shutdown failed: {}", *failure);
        services_.dialogs->critical(
            this, tr("Shutdown Error"),
            tr("Failed to shutdown computer: ") + QString::fromStdString(*failure));
    }
}

}  // namespace kestrova
