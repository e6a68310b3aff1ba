#pragma once

// The Backup tab. A plain placeholder until the backup tab itself is built:
// it already carries the members that start-up and the main window use.

#include <QWidget>

namespace kestrova {

class BackupTab : public QWidget {
    Q_OBJECT

public:
    explicit BackupTab(QWidget* parent = nullptr);

    // Set before `run_backup` to shut the computer down after a successful
    // backup.
    bool shutdown_pending = false;

    // Starts a backup; does nothing yet.
    void run_backup();
    int run_backup_calls() const { return run_backup_calls_; }

    // True while a backup worker is still running.
    bool is_backup_running() const { return false; }
    // Asks a running backup to stop at the next folder, without a question:
    // the application is quitting.
    void cancel_for_quit() {}

private:
    int run_backup_calls_ = 0;
};

}  // namespace kestrova
