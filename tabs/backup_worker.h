#pragma once

// BackupWorker: the thread every backup runs on. It reads the folder
// selection and the exclusion settings, runs one backup engine per selected
// folder in turn (or one over the source directory when none is selected)
// and reports to the Backup tab through five signals, delivered queued in
// the order they were emitted.

#include <QString>
#include <QThread>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/cancel_flag.h"
#include "engine/run/backup_run_options.h"

namespace kestrova {

class BackupWorker : public QThread {
    Q_OBJECT

public:
    BackupWorker(QString source_directory, QString backup_directory, QString db_path,
                 bool settings_access, QObject* parent = nullptr);

    // From the GUI thread: the engine run under way stops within about a
    // second (see engine/run/backup_engine.h) and no further folder starts.
    void cancel();
    bool cancel_requested() const { return cancel_requested_.load(); }

    // Tests: the limits and seams handed to every engine of the run.
    void set_run_options(BackupRunOptions options) { run_options_ = std::move(options); }

signals:
    void progress(const QString& line);
    // `status`: "{display text}|||{current}|||{total}".
    void progress_percent(int percent, const QString& status);
    void overall_progress(int current_folder, int total_folders, const QString& folder_name);
    void file_progress(const QString& path, int percent);
    // The end of the run; hides QThread's own end-of-thread notification,
    // which stays reachable as QThread::finished.
    void finished(bool success, const QString& message);

protected:
    void run() override;

private:
    struct Selection {
        QStringList folders;
        std::vector<std::string> patterns;
        std::optional<std::int64_t> max_file_size_mb;
    };

    Selection read_selection() const;
    void run_per_folder(const Selection& selection);
    void run_single_source(const Selection& selection);
    // One engine run of `source` with a progress bridge attached for its
    // length; true when the engine reported success.
    bool run_engine(const QString& source, const Selection& selection,
                    const QString& before_run_line = {});
    bool stop_if_cancelled();

    QString source_directory_;
    QString backup_directory_;
    QString db_path_;
    bool settings_access_;
    std::atomic<bool> cancel_requested_{false};
    // Handed to every engine of the run.
    CancelFlag cancel_flag_;
    BackupRunOptions run_options_;
};

}  // namespace kestrova
