#include "tabs/backup_worker.h"

#include <exception>
#include <filesystem>
#include <memory>

#include "app/icon_file.h"
#include "app/settings.h"
#include "tabs/engine_run.h"
#include "tabs/signal_handler.h"

namespace kestrova {
namespace {

const QString kCancelled = QStringLiteral("Backup cancelled by user.");

}  // namespace

BackupWorker::BackupWorker(QString source_directory, QString backup_directory, QString db_path,
                           bool settings_access, QObject* parent)
    : QThread(parent),
      source_directory_(std::move(source_directory)),
      backup_directory_(std::move(backup_directory)),
      db_path_(std::move(db_path)),
      settings_access_(settings_access) {}

void BackupWorker::cancel() {
    cancel_requested_.store(true);
    cancel_flag_.request();
    emit progress(QStringLiteral("Backup cancellation requested..."));
}

void BackupWorker::run() {
    try {
        emit progress(QStringLiteral("Initializing backup engine..."));
        const Selection selection = read_selection();
        if (!selection.folders.isEmpty()) {
            run_per_folder(selection);
        } else {
            run_single_source(selection);
        }
    } catch (const std::exception& error) {
        emit finished(false, QStringLiteral("Backup failed: ") + QString::fromUtf8(error.what()));
    } catch (...) {
        emit finished(false, QStringLiteral("Backup failed: unknown error"));
    }
}

BackupWorker::Selection BackupWorker::read_selection() const {
    Selection selection;
    if (!settings_access_) {
        return selection;
    }
    // A handle of this thread's own: settings handles are never shared
    // between threads.
    const AppSettings settings;
    selection.folders = settings.included_folders();
    for (const QString& pattern : settings.excluded_file_types()) {
        selection.patterns.push_back(pattern.toStdString());
    }
    if (const std::optional<int> limit = settings.effective_max_file_size_mb()) {
        selection.max_file_size_mb = *limit;
    }
    return selection;
}

void BackupWorker::run_per_folder(const Selection& selection) {
    const auto total = static_cast<int>(selection.folders.size());
    emit progress(QStringLiteral("Backing up %1 selected folders...").arg(total));
    emit progress(QStringLiteral("Selected folders: ") +
                  selection.folders.join(QStringLiteral(", ")));

    bool all_succeeded = true;
    for (int i = 0; i < total; ++i) {
        const QString& folder = selection.folders[i];
        if (stop_if_cancelled()) {
            return;
        }
        emit progress(QStringLiteral("\n[%1/%2] Backing up: ").arg(i + 1).arg(total) + folder);
        // The last component: empty for a drive root.
        emit overall_progress(i + 1, total, path_to_qstring(qstring_to_path(folder).filename()));
        const bool succeeded = run_engine(folder, selection);
        if (stop_if_cancelled()) {
            return;
        }
        if (!succeeded) {
            all_succeeded = false;
            emit progress(
                QStringLiteral("⚠️ Warning: Backup of %1 completed with errors").arg(folder));
        }
    }
    if (all_succeeded) {
        emit finished(true, QStringLiteral("All folders backed up successfully!"));
    } else {
        emit finished(false, QStringLiteral("Backup completed with some errors. Check the log."));
    }
}

void BackupWorker::run_single_source(const Selection& selection) {
    const bool succeeded =
        run_engine(source_directory_, selection, QStringLiteral("Starting backup operation..."));
    if (stop_if_cancelled()) {
        return;
    }
    if (succeeded) {
        emit finished(true, QStringLiteral("Backup completed successfully!"));
    } else {
        emit finished(false, QStringLiteral("Backup completed with errors. Check the log."));
    }
}

bool BackupWorker::run_engine(const QString& source, const Selection& selection,
                              const QString& before_run_line) {
    EngineRun run;
    run.db_path = qstring_to_path(db_path_);
    run.source = qstring_to_path(source);
    run.backup_root = qstring_to_path(backup_directory_);
    run.patterns = selection.patterns;
    run.max_file_size_mb = selection.max_file_size_mb;
    run.file_progress = [this](const std::string& relative_path, int percent) {
        emit file_progress(path_to_qstring(relative_path), percent);
    };
    run.options = run_options_;
    run.options.cancel = cancel_flag_;
    run.bridge = std::make_shared<SignalHandler>(
        [this](const QString& line) { emit progress(line); },
        [this](int percent, const QString& status) { emit progress_percent(percent, status); });
    if (!before_run_line.isEmpty()) {
        run.before_run = [this, &before_run_line] { emit progress(before_run_line); };
    }
    return run_reached_its_end(run_engine_once(run));
}

bool BackupWorker::stop_if_cancelled() {
    if (!cancel_requested_.load()) {
        return false;
    }
    emit progress(kCancelled);
    emit finished(false, kCancelled);
    return true;
}

}  // namespace kestrova
