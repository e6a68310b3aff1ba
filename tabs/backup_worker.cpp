#include "tabs/backup_worker.h"

#include <exception>
#include <filesystem>
#include <memory>

#include "app/settings/path_text.h"
#include "app/settings/settings.h"
#include "engine/logging.h"
#include "tabs/run_end_texts.h"
#include "tabs/signal_handler.h"

namespace kestrova {
namespace {

QString cancelled_text() {
    return BackupWorker::tr("Backup cancelled by user.");
}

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
    return BackupWorker::tr("Backup completed, but %1.")
        .arg(files_not_backed_up_text(failed_files));
}

QString completed_without_refused_entries(int refused) {
    if (refused == 1) {
        return BackupWorker::tr(
            "Backup completed, but 1 entry of the folder selection was not backed up: it is not "
            "a full path. Choose the folder again with \"Change Folders...\" on the Settings "
            "tab.");
    }
    return BackupWorker::tr(
               "Backup completed, but %1 entries of the folder selection were not backed up: "
               "they are not full paths. Choose the folders again with \"Change Folders...\" "
               "on the Settings tab.")
        .arg(refused);
}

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
    report(tr("Backup cancellation requested..."));
}

void BackupWorker::run() {
    try {
        report(tr("Initializing backup engine..."));
        const BackupPlan plan = read_plan();
        for (const QString& entry : plan.refused) {
            report_warning(refused_entry_text(entry));
        }
        if (plan.folders.isEmpty()) {
            finish(false, no_folders_text());
            return;
        }
        run_per_folder(plan);
    } catch (const std::exception& error) {
        finish(false, tr("Backup failed: ") + QString::fromUtf8(error.what()));
    } catch (...) {
        finish(false, tr("Backup failed: unknown error"));
    }
}

BackupPlan BackupWorker::read_plan() const {
    if (!settings_access_) {
        return {};
    }
    // A handle of this thread's own: settings handles are never shared
    // between threads.
    const AppSettings settings;
    return read_backup_plan(settings);
}

void BackupWorker::run_per_folder(const BackupPlan& plan) {
    const auto total = static_cast<int>(plan.folders.size());
    report(tr("Backing up %1 selected folders...").arg(total));
    report(tr("Selected folders: ") + plan.folders.join(QStringLiteral(", ")));
    if (!plan.excluded_folders.empty()) {
        QStringList excluded;
        for (const std::filesystem::path& folder : plan.excluded_folders) {
            excluded.append(path_to_qstring(folder));
        }
        report(tr("Excluded folders: ") + excluded.join(QStringLiteral(", ")));
    }

    bool all_succeeded = true;
    int failed_files = 0;
    for (int i = 0; i < total; ++i) {
        const QString& folder = plan.folders[i];
        if (stop_if_cancelled()) {
            return;
        }
        report(tr("\n[%1/%2] Backing up: ").arg(i + 1).arg(total) + folder);
        // The last component: empty for a drive root.
        Q_EMIT overall_progress(i + 1, total, path_to_qstring(qstring_to_path(folder).filename()));
        const FolderRunEnd end = run_engine(folder, plan);
        totals_.files += end.files_backed_up;
        totals_.bytes += end.bytes_backed_up;
        if (stop_if_cancelled()) {
            return;
        }
        if (!run_reached_its_end(end.result)) {
            all_succeeded = false;
            report_warning(tr("⚠️ Warning: Backup of %1 completed with errors").arg(folder));
        } else if (end.failed_files > 0) {
            const auto count = static_cast<int>(end.failed_files);
            failed_files += count;
            report_warning(
                tr("⚠️ Warning: %1 in %2").arg(files_not_backed_up_text(count), folder));
        }
    }
    if (!all_succeeded) {
        finish(false, tr("Backup completed with some errors. Check the log."), failed_files);
    } else if (failed_files > 0) {
        finish(true, completed_with_failed_files(failed_files), failed_files);
    } else if (!plan.refused.isEmpty()) {
        // Entries of the selection were left out: no success to report.
        finish(true, completed_without_refused_entries(static_cast<int>(plan.refused.size())));
    } else {
        finish(true, tr("All folders backed up successfully!"));
    }
}

FolderRunEnd BackupWorker::run_engine(const QString& source, const BackupPlan& plan) {
    BackupRunOptions options = run_options_;
    options.cancel = cancel_flag_;
    options.byte_progress = [this](std::uint64_t copied, std::uint64_t total) {
        Q_EMIT bytes_progress(static_cast<qint64>(copied), static_cast<qint64>(total));
    };
    const BridgeAttachment attached(std::make_shared<SignalHandler>(
        [this](const QString& line) { Q_EMIT progress(line); },
        [this](int percent, const QString& status) { Q_EMIT progress_percent(percent, status); }));
    return run_plan_folder(plan, source, qstring_to_path(db_path_),
                           qstring_to_path(backup_directory_), options,
                           [this](const std::string& relative_path, int percent) {
                               Q_EMIT file_progress(path_to_qstring(relative_path), percent);
                           });
}

bool BackupWorker::stop_if_cancelled() {
    if (!cancel_requested_.load()) {
        return false;
    }
    // The tab shows the run's end once, as for every run; the engine's run
    // that was stopped has said it already.
    finish(false, cancelled_text());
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
