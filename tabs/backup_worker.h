#pragma once

// BackupWorker: the thread every backup runs on. It reads the folder
// selection and the exclusion settings (app/backup_plan/backup_plan.h), runs
// one backup engine per selected folder in turn, each leaving out the
// excluded folders and keeping the minimum free space, and reports to the
// Backup tab through six signals, delivered queued in the order they were
// emitted. With no folder selected it backs up nothing and says so; a
// stored entry that is not a full path is skipped with a line of its own.
// Its own lines (not the engine's, which the engine logs itself) also go to
// the log file.

#include <QString>
#include <QThread>
#include <atomic>

#include "app/backup_plan/backup_plan.h"
#include "engine/cancel_flag.h"
#include "engine/run/backup_run_options.h"
#include "engine/run/run_outcomes.h"
#include "tabs/run_totals.h"

namespace kestrova {

class BackupWorker : public QThread {
    Q_OBJECT

public:
    BackupWorker(QString backup_directory, QString db_path, bool settings_access,
                 QObject* parent = nullptr);

    // From the GUI thread: the engine run under way stops within about a
    // second (see engine/run/backup_engine.h) and no further folder starts.
    void cancel();
    bool cancel_requested() const { return cancel_requested_.load(); }

    // Tests: the limits and seams handed to every engine of the run.
    void set_run_options(BackupRunOptions options) { run_options_ = std::move(options); }

    // The totals of the folders backed up so far. Read on the worker's own
    // thread (as the relay does when `finished` comes), or once it has ended.
    const RunTotals& totals() const { return totals_; }

Q_SIGNALS:
    void progress(const QString& line);
    // `status`: "{display text}|||{current}|||{total}".
    void progress_percent(int percent, const QString& status);
    void overall_progress(int current_folder, int total_folders, const QString& folder_name);
    void file_progress(const QString& path, int percent);
    // The built-in copy's bytes copied of its bytes to copy, for the folder
    // being backed up, a few times a second.
    void bytes_progress(qint64 copied, qint64 total);
    // The end of the run; hides QThread's own end-of-thread notification,
    // which stays reachable as QThread::finished. `success`: every engine
    // run reached its end; `failed_files`: what those runs could not back
    // up, summed over the folders.
    void finished(bool success, const QString& message, int failed_files = 0);

protected:
    void run() override;

private:
    // Empty without settings access.
    BackupPlan read_plan() const;
    void run_per_folder(const BackupPlan& plan);
    // One engine run of `source` with the plan's rules, with a progress
    // bridge attached to the engine's logger for exactly the length of the
    // run. A catalogue that cannot be opened, or any failure the run raises,
    // reaches the caller as an exception.
    FolderRunEnd run_engine(const QString& source, const BackupPlan& plan);
    bool stop_if_cancelled();
    // A line for the live log, written to the log file as well.
    void report(const QString& line);
    void report_warning(const QString& line);
    void finish(bool success, const QString& message, int failed_files = 0);

    QString backup_directory_;
    QString db_path_;
    bool settings_access_;
    std::atomic<bool> cancel_requested_{false};
    // Handed to every engine of the run.
    CancelFlag cancel_flag_;
    BackupRunOptions run_options_;
    RunTotals totals_;
};

}  // namespace kestrova
