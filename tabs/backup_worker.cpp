#include "tabs/backup_worker.h"

#include <exception>
#include <filesystem>
#include <memory>

#include "app/services/path_text.h"
#include "app/settings/settings.h"
#include "engine/logging.h"
#include "engine/run/backup_engine.h"
#include "tabs/run_end_texts.h"
#include "tabs/signal_handler.h"

namespace kestrova {
namespace {

const QString kCancelled = QStringLiteral("Backup cancelled by user.");

// The log file takes one line per message: the line feeds that space the
// live log out are left out.
std::string log_file_text(const QString& line) {
    QString text = line;
    while (text.startsWith(QLatin1Char('\n'))) {
        text.remove(0, 1);
    }
    while (text.endsWith(QLatin1Char('\n'))) {
        text.chop(1);
    }
    return text.toStdString();
}

QString completed_with_failed_files(int failed_files) {
    return QStringLiteral("Backup completed, but %1.").arg(files_not_backed_up_text(failed_files));
}

// Never the system root in their place: a run with no folders copies
// nothing.
const QString kNoFolders = QStringLiteral(
    "No folders to back up are selected, so nothing was backed up.\n\n"
    "Choose the folders with \"Change Folders...\" on the Settings tab.");

// A sink attached to the engine's logger while it lives, also when the run
// throws.
class BridgeAttachment {
public:
    explicit BridgeAttachment(std::shared_ptr<spdlog::sinks::sink> bridge)
        : bridge_(std::move(bridge)) {
        logging::attach_sink(logging::kEngineLogger, bridge_);
    }
    ~BridgeAttachment() { logging::detach_sink(logging::kEngineLogger, bridge_); }
    BridgeAttachment(const BridgeAttachment&) = delete;
    BridgeAttachment& operator=(const BridgeAttachment&) = delete;

private:
    std::shared_ptr<spdlog::sinks::sink> bridge_;
};

QString refused_entry_line(const QString& entry) {
    return QStringLiteral(
               "Skipping folder entry \"%1\": it is not a full path. Choose the folder again "
               "with \"Change Folders...\" on the Settings tab.")
        .arg(entry);
}

}  // namespace

BackupWorker::BackupWorker(QString backup_directory, QString db_path, bool settings_access,
                           QObject* parent)
    : QThread(parent),
      backup_directory_(std::move(backup_directory)),
      db_path_(std::move(db_path)),
      settings_access_(settings_access) {}

void BackupWorker::cancel() {
    cancel_requested_.store(true);
    cancel_flag_.request();
    report(QStringLiteral("Backup cancellation requested..."));
}

void BackupWorker::run() {
    try {
        report(QStringLiteral("Initializing backup engine..."));
        const Selection selection = read_selection();
        for (const QString& entry : selection.refused) {
            report_warning(refused_entry_line(entry));
        }
        if (selection.folders.isEmpty()) {
            finish(false, kNoFolders);
            return;
        }
        run_per_folder(selection);
    } catch (const std::exception& error) {
        finish(false, QStringLiteral("Backup failed: ") + QString::fromUtf8(error.what()));
    } catch (...) {
        finish(false, QStringLiteral("Backup failed: unknown error"));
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
    // A relative entry would be resolved against this process's working
    // folder: whatever lies there would be backed up in its place.
    for (const QString& entry : settings.included_folders()) {
        (is_full_folder_path(entry) ? selection.folders : selection.refused).append(entry);
    }
    for (const QString& entry : settings.excluded_folders()) {
        if (is_full_folder_path(entry)) {
            selection.excluded_folders.push_back(qstring_to_path(entry));
        } else {
            selection.refused.append(entry);
        }
    }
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
    report(QStringLiteral("Backing up %1 selected folders...").arg(total));
    report(QStringLiteral("Selected folders: ") + selection.folders.join(QStringLiteral(", ")));
    if (!selection.excluded_folders.empty()) {
        QStringList excluded;
        for (const std::filesystem::path& folder : selection.excluded_folders) {
            excluded.append(path_to_qstring(folder));
        }
        report(QStringLiteral("Excluded folders: ") + excluded.join(QStringLiteral(", ")));
    }

    bool all_succeeded = true;
    int failed_files = 0;
    for (int i = 0; i < total; ++i) {
        const QString& folder = selection.folders[i];
        if (stop_if_cancelled()) {
            return;
        }
        report(QStringLiteral("\n[%1/%2] Backing up: ").arg(i + 1).arg(total) + folder);
        // The last component: empty for a drive root.
        Q_EMIT overall_progress(i + 1, total, path_to_qstring(qstring_to_path(folder).filename()));
        const EngineRunEnd end = run_engine(folder, selection);
        totals_.files += end.backed_up.files;
        totals_.bytes += end.backed_up.bytes;
        if (stop_if_cancelled()) {
            return;
        }
        if (!run_reached_its_end(end.result)) {
            all_succeeded = false;
            report_warning(
                QStringLiteral("⚠️ Warning: Backup of %1 completed with errors").arg(folder));
        } else if (end.failed_files > 0) {
            const auto count = static_cast<int>(end.failed_files);
            failed_files += count;
            report_warning(QStringLiteral("⚠️ Warning: %1 in %2")
                               .arg(files_not_backed_up_text(count), folder));
        }
    }
    if (!all_succeeded) {
        finish(false, QStringLiteral("Backup completed with some errors. Check the log."),
               failed_files);
    } else if (failed_files > 0) {
        finish(true, completed_with_failed_files(failed_files), failed_files);
    } else {
        finish(true, QStringLiteral("All folders backed up successfully!"));
    }
}

BackupWorker::EngineRunEnd BackupWorker::run_engine(const QString& source,
                                                    const Selection& selection) {
    BackupEngine engine(qstring_to_path(db_path_), qstring_to_path(source),
                        qstring_to_path(backup_directory_), selection.excluded_folders,
                        selection.patterns, selection.max_file_size_mb,
                        [this](const std::string& relative_path, int percent) {
                            Q_EMIT file_progress(path_to_qstring(relative_path), percent);
                        });
    BackupRunOptions options = run_options_;
    options.cancel = cancel_flag_;
    engine.set_run_options(options);
    const BridgeAttachment attached(std::make_shared<SignalHandler>(
        [this](const QString& line) { Q_EMIT progress(line); },
        [this](int percent, const QString& status) { Q_EMIT progress_percent(percent, status); }));
    engine.run_backup();
    engine.close();
    const SessionStats& stats = engine.last_session_stats();
    return {engine.last_run_result(),
            engine.failed_files().size(),
            {stats.files_added + stats.files_modified, stats.total_size_bytes}};
}

bool BackupWorker::stop_if_cancelled() {
    if (!cancel_requested_.load()) {
        return false;
    }
    // The tab shows the run's end once, as for every run; the engine's run
    // that was stopped has said it already.
    finish(false, kCancelled);
    return true;
}

void BackupWorker::report(const QString& line) {
    logging::get(logging::kGuiLogger)->info("{}", log_file_text(line));
    Q_EMIT progress(line);
}

void BackupWorker::report_warning(const QString& line) {
    logging::get(logging::kGuiLogger)->warn("{}", log_file_text(line));
    Q_EMIT progress(line);
}

void BackupWorker::finish(bool success, const QString& message, int failed_files) {
    const auto logger = logging::get(logging::kGuiLogger);
    if (success && failed_files == 0) {
        logger->info("{}", log_file_text(message));
    } else {
        logger->warn("{}", log_file_text(message));
    }
    Q_EMIT finished(success, message, failed_files);
}

}  // namespace kestrova
