// The Backup tab's runs: starting and cancelling a worker, showing its
// progress and its result, and opening the log file.

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <exception>
#include <string>
#include <string_view>
#include <utility>

#include "app/backup_plan/backup_start.h"
#include "app/settings/path_text.h"
#include "engine/logging.h"
#include "engine/progress_markers.h"
#include "platform/file_system.h"
#include "platform/standard_folders.h"
#include "tabs/backup_tab.h"
#include "tabs/backup_worker.h"
#include "tabs/catalogue_reads.h"
#include "tabs/live_log.h"
#include "tabs/progress_line.h"
#include "tabs/rebuild_offer.h"
#include "tabs/run_end_texts.h"
#include "tabs/worker_relay.h"

namespace kestrova {
namespace {

constexpr qsizetype kLongestShownPath = 100;
constexpr qsizetype kShownPathHead = 50;
constexpr qsizetype kShownPathTail = 40;
const QString kStatusSeparator = QString::fromLatin1(progress::kStatusSeparator);
constexpr QLatin1String kCopyMarker(progress::kCopyMarker.data(),
                                    static_cast<qsizetype>(progress::kCopyMarker.size()));
constexpr QLatin1String kIndexMarker(progress::kIndexMarker.data(),
                                     static_cast<qsizetype>(progress::kIndexMarker.size()));

// A progress line of the engine; the markers are looked for first, as
// nearly every line of a run is one.
bool carries_progress(const QString& message) {
    if (!message.contains(kCopyMarker) && !message.contains(kIndexMarker)) {
        return false;
    }
    const QByteArray text = message.toUtf8();
    return is_progress_line(
        std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
}

// Long paths keep their beginning and their end.
QString shortened_path(const QString& path) {
    // A path of 100 characters is shown whole; one of 101 becomes 50 + 3 + 40 = 93.
    if (path.size() <= kLongestShownPath) {
        return path;
    }
    return path.left(kShownPathHead) + QStringLiteral("...") + path.right(kShownPathTail);
}

}  // namespace

// The worker deletes itself after its thread ends, and `QPointer` then turns null, so this test
// does not touch a deleted object.
bool BackupTab::is_backup_running() const {
    return worker_ != nullptr && worker_->isRunning();
}

void BackupTab::run_backup() {
    start_backup(UnavailableNotice::message_box);
}

BackupStart BackupTab::start_backup(UnavailableNotice notice) {
    ++run_backup_calls_;
    if (is_backup_running()) {
        services_.dialogs->warning(this, tr("Backup Running"),
                                   tr("A backup is already in progress."));
        return BackupStart::refused;
    }
    const BackupStart start = start_idle_backup(notice);
    if (start != BackupStart::started) {
        // A shutdown asked for with a refused backup is not left for a
        // later one: the scheduled run of the next day would shut the
        // computer down under its user.
        shutdown_pending = false;
    }
    return start;
}

BackupStart BackupTab::start_idle_backup(UnavailableNotice notice) {
    if (is_verify_running()) {
        // The check holds the backup root's lock: the run could not start.
        services_.dialogs->warning(
            this, tr("Verify Running"),
            tr("The backup is being verified. Run the backup when the check has "
               "finished, or stop the check with \"Cancel Verify\"."));
        return BackupStart::refused;
    }
    StartCheck start;
    try {
        start = check_backup_start(settings_, *services_.catalogue_busy_timeout);
    } catch (const std::exception& error) {
        logging::get(logging::kGuiLogger)
            ->error("Cannot read the backup catalogue: {}", error.what());
        if (!is_catalogue_busy(error)) {
            if (const auto lost = lost_catalogue(qstring_to_path(settings_.backup_directory()))) {
                offer_rebuild_of(*lost, tr("Nothing was backed up."));
                return BackupStart::refused;
            }
        }
        services_.dialogs->critical(
            this, tr("Backup Error"),
            is_catalogue_busy(error)
                ? tr("The backup catalogue is busy: another program is writing to "
                     "it. Nothing was backed up; run the backup again when that "
                     "program has finished.")
                : tr("Backup failed: %1").arg(QString::fromUtf8(error.what())));
        return BackupStart::refused;
    }
    const QString& backup = start.backup_directory;
    switch (start.refusal) {
        case StartRefusal::none:
            break;
        case StartRefusal::not_configured:
            services_.dialogs->critical(this, tr("Configuration Error"),
                                        tr("Source or backup directory not configured."));
            return BackupStart::refused;
        case StartRefusal::location_not_available:
            refuse_unavailable_location(backup, start.location.state, notice);
            return BackupStart::location_not_available;
    }

    live_log_->clear_log();
    pending_file_bar_.reset();
    pending_current_file_.reset();
    reset_bytes_line();
    add_log_line(tr("[%1] Starting backup...").arg(time_text()));
    add_log_line(QString());

    overall_label_->show();
    overall_progress_->show();
    file_progress_->setValue(0);
    file_progress_->show();
    file_progress_label_->setText(tr("Initializing backup..."));
    file_progress_label_->show();
    set_running_look(true);

    // Parentless: a worker that outlives the tab (the application quitting)
    // must never be destroyed while its thread runs, so it deletes itself
    // once its thread has ended.
    auto* worker = new BackupWorker(backup, path_to_qstring(catalogue_file()), true, nullptr);
    if (services_.run_options) {
        worker->set_run_options(*services_.run_options);
    }
    relay_ = WorkerRelay::connect(worker, this);
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    connect(worker, &QThread::finished, this, [this] { Q_EMIT backup_running_changed(false); });
    worker_ = worker;
    running_directory_ = backup;
    running_catalogue_id_ = start.location.catalogue_id;
    // Said before anything is written, so that a second launch that reads
    // it never ends this run.
    Q_EMIT backup_running_changed(true);
    worker->start();
    // After the start: a box nobody answers must not hold up a nightly run.
    tell_refused_folder_entries();
    return BackupStart::started;
}

void BackupTab::refuse_unavailable_location(const QString& directory, LocationState state,
                                            UnavailableNotice notice) {
    const bool other_set = state == LocationState::other_set;
    logging::get(logging::kGuiLogger)
        ->warn("Backup location not available: {} ({})",
               platform::path_to_utf8(qstring_to_path(directory)),
               other_set ? "it holds another backup set" : "no kestrova.db there");
    if (notice == UnavailableNotice::log_only) {
        return;
    }
    // A catalogue lost beside its backups: the drive is there.
    if (const auto lost = state == LocationState::missing
                              ? lost_catalogue(qstring_to_path(directory))
                              : std::nullopt) {
        offer_rebuild_of(*lost, tr("Nothing was backed up."));
        return;
    }
    const QString why = unavailable_location_reason(state);
    services_.dialogs->critical(
        this, tr("Backup Location Not Available"),
        tr("The backup location is not available:\n\n%1\n\n%2\n\n"
           "The drive that holds the backup may not be connected. Connect it and "
           "run the backup again; nothing was backed up.\n\n"
           "To start a new backup set in this folder instead, choose it again as "
           "the backup directory in the Settings tab.")
            .arg(directory, why));
}

void BackupTab::remember_backup_set() {
    kestrova::remember_backup_set(settings_, std::exchange(running_directory_, QString()),
                                  std::exchange(running_catalogue_id_, std::string()),
                                  *services_.catalogue_busy_timeout,
                                  *logging::get(logging::kGuiLogger));
}

void BackupTab::cancel_backup() {
    const QMessageBox::StandardButton answer = services_.dialogs->question(
        this, tr("Cancel Backup"),
        tr("Are you sure you want to cancel the running backup?\n\n"
           "The files copied so far are kept; the backup will be marked as "
           "failed, and the next backup copies the rest."),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes) {
        return;
    }
    stop_backup();
}

void BackupTab::stop_backup() {
    if (!is_backup_running() || worker_->cancel_requested()) {
        return;
    }
    worker_->cancel();
    // Said at once: the run itself may take a moment to stop.
    backup_button_->setText(tr("Cancelling..."));
    backup_button_->setEnabled(false);
    file_progress_label_->setText(tr("Cancelling..."));
    add_log_line(QString());
    add_log_line(tr("[%1] ⚠️ Cancelling backup...").arg(time_text()));
}

void BackupTab::cancel_for_quit() {
    // Dropped even when no backup runs, so a request to close does not outlast the quitting.
    close_after_backup_ = nullptr;
    if (!is_backup_running()) {
        return;
    }
    // Nothing the worker still sends may reach a tab that is going away, or
    // open a result box while the application quits.
    relay_->close();
    relay_.reset();
    worker_->cancel();
    // From here `is_backup_running` returns false although the thread may still be working.
    worker_ = nullptr;
}

void BackupTab::on_backup_progress(const QString& message) {
    const QString line = QStringLiteral("[%1] ").arg(time_text()) + message;
    if (carries_progress(message)) {
        live_log_->append_progress_line(line);
    } else {
        add_log_line(line);
    }
}

// A status in three parts carries label, value and maximum: "Docs|||30|||120" gives the label
// "Docs" and 30 of 120 files, and `percent` is not used. Any shorter status becomes the label as a
// whole, with `percent` as the value and the bar's maximum left unchanged.
void BackupTab::on_backup_progress_percent(int percent, const QString& status) {
    const QStringList parts = status.split(kStatusSeparator);
    if (parts.size() >= 3) {
        pending_file_bar_ = FileBarUpdate{parts[2].toInt(), parts[1].toInt(), parts[0]};
    } else {
        pending_file_bar_ = FileBarUpdate{std::nullopt, percent, status};
    }
    schedule_progress_display();
}

void BackupTab::on_overall_progress(int current, int total, const QString& name) {
    overall_progress_->setMaximum(total);
    overall_progress_->setValue(current);
    overall_label_->setText(tr("Backing up: ") + name);
    // Each folder's copy counts its own bytes.
    reset_bytes_line();
}

void BackupTab::on_file_progress(const QString& path, int /*percent*/) {
    pending_current_file_ = tr("Copying: ") + shortened_path(path);
    schedule_progress_display();
}

void BackupTab::schedule_progress_display() {
    // A running timer is left alone. Restarting it at each update would put the display off for as
    // long as updates kept coming.
    if (!progress_display_timer_.isActive()) {
        progress_display_timer_.start();
    }
}

void BackupTab::show_pending_progress() {
    progress_display_timer_.stop();
    if (pending_file_bar_) {
        if (pending_file_bar_->maximum) {
            file_progress_->setMaximum(*pending_file_bar_->maximum);
        }
        file_progress_->setValue(pending_file_bar_->value);
        // "Cancelling..." stays until the run has ended.
        if (worker_ == nullptr || !worker_->cancel_requested()) {
            file_progress_label_->setText(pending_file_bar_->label);
        }
        pending_file_bar_.reset();
    }
    if (pending_current_file_) {
        current_file_label_->setText(*pending_current_file_);
        current_file_label_->show();
        pending_current_file_.reset();
    }
}

void BackupTab::on_backup_finished(bool success, const QString& message, int failed_files,
                                   RunTotals totals) {
    add_log_line(QString());
    add_log_line(QStringLiteral("[%1] ").arg(time_text()) + message);
    add_log_line(QString());
    live_log_->flush();
    show_pending_progress();
    reset_bytes_line();

    for (QWidget* widget :
         std::initializer_list<QWidget*>{overall_label_, overall_progress_, file_progress_label_,
                                         file_progress_, current_file_label_}) {
        widget->hide();
    }
    set_running_look(false);
    remember_backup_set();
    run_ended_ = true;
    last_backup_ = LastBackup{services_.clock->now(),
                              run_end_notification(success, message, failed_files, totals).text};
    Q_EMIT last_backup_changed();
    refresh_catalogue_view();
    Q_EMIT backup_ended();

    // A run that reached its end with failed files is no success to report,
    // but no failure either: a file that could not be read does not keep
    // the computer on.
    const bool with_failed_files = success && failed_files > 0;
    // Taken now: this run was the one the request was for.
    const std::function<void()> close_application = std::exchange(close_after_backup_, nullptr);
    if (shutdown_pending) {
        shutdown_pending = false;
        if (success) {
            if (with_failed_files) {
                const QString line =
                    tr("⚠️ %1; shutting down as asked. %2")
                        .arg(files_not_backed_up_text(failed_files),
                             tr("The Failed column of Recent Backups counts them."));
                logging::get(logging::kGuiLogger)->warn("{}", line.toStdString());
                add_log_line(QStringLiteral("[%1] ").arg(time_text()) + line);
                live_log_->flush();
            }
            show_shutdown_countdown(failed_files);
        } else {
            services_.dialogs->warning(
                this, tr("Backup Failed"),
                tr("Backup completed with errors. Computer will NOT be shut down.\n\n") + message);
        }
    } else if (!close_application && tells_results_by_notification()) {
        services_.notifier->notify(run_end_notification(success, message, failed_files, totals));
    } else if (!close_application) {
        if (with_failed_files) {
            services_.dialogs->warning(
                this, tr("Backup Completed with Failed Files"),
                message + QStringLiteral("\n\n") + failed_files_shown_where_text());
        } else if (success && !settings_.refused_folder_entries().isEmpty()) {
            // Folders the user chose were left out: a warning, not a success.
            services_.dialogs->warning(this, tr("Backup Complete"), message);
        } else if (success) {
            services_.dialogs->information(this, tr("Backup Complete"), message);
        } else {
            services_.dialogs->warning(this, tr("Backup Error"), message);
        }
    }
    // No result box before closing: the user who asked to close when the
    // backup is done may have left, and the result stays in the log and the
    // history.
    if (close_application) {
        close_application();
    }
}

bool BackupTab::tells_results_by_notification() const {
    // The user who turned the notifications off has the boxes as before.
    const QWidget* shown = window();
    return services_.notifier != nullptr && settings_.show_tray_notification() &&
           (shown->isHidden() || shown->isMinimized());
}

void BackupTab::view_logs() {
    const std::filesystem::path log_file = logging::application_log_file(platform::state_folder());
    std::error_code error;
    if (!std::filesystem::exists(log_file, error)) {
        services_.dialogs->information(this, tr("No Logs"),
                                       tr("No log file found at:\n") + path_to_qstring(log_file));
        return;
    }
    if (const std::optional<std::string> failure = services_.open_file(log_file)) {
        logging::get(logging::kRootLogger)->warn("Could not open the log file: {}", *failure);
        services_.dialogs->information(this, tr("View Logs"),
                                       tr("No application could be found to open the log file.\n"
                                          "You can open it yourself at:\n") +
                                           path_to_qstring(log_file));
    }
}

}  // namespace kestrova
