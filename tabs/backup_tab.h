#pragma once

// BackupTab, the first tab of the main window: where backups come from and
// go to, a summary of the catalogue, the live progress of a running backup
// and the last twenty sessions. Every way of starting a backup ends in its
// `run_backup`, which runs a BackupWorker. Its reads of the catalogue wait
// for another process's lock briefly (tabs/catalogue_reads.h): a catalogue
// it could not read is said to be so, with a button to read it again, and a
// lost one beside its backups with the offer to rebuild it. "Verify Backup"
// checks the stored copies against the catalogue on a worker of its own
// (tabs/backup_tab_verify.cpp); a backup and a check never run together.

#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "app/backup_plan/backup_location.h"
#include "app/services/clock.h"
#include "app/services/desktop_notifier.h"
#include "app/services/file_opener.h"
#include "app/services/user_dialogs.h"
#include "app/settings/settings.h"
#include "engine/catalogue/database_records.h"
#include "engine/run/backup_run_options.h"
#include "engine/run/task_progress.h"
#include "platform/shutdown.h"
#include "tabs/backup_control.h"
#include "tabs/backup_worker.h"
#include "tabs/catalogue_reads.h"
#include "tabs/run_end_texts.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QVBoxLayout;

namespace kestrova {

class LiveLog;
class TaskWorker;
class WorkerRelay;
struct LostCatalogue;
struct VerifyReport;

// Runs the shutdown command and waits for it: nothing on success, else why
// it failed.
using ShutdownRunner =
    std::function<std::optional<std::string>(const platform::ShutdownCommand& command)>;

// The free bytes of the drive that holds a folder, as platform/free_space.h
// reads them.
using FreeSpaceReader = std::function<std::optional<std::uint64_t>(
    const std::filesystem::path& folder, std::error_code& error)>;

// What the tab talks to outside itself, handed in by whoever builds the tab
// (the main window fills it with its own). Members left empty take the
// production defaults.
struct BackupTabServices {
    std::shared_ptr<UserDialogs> dialogs;
    std::shared_ptr<Clock> clock;
    ShutdownRunner run_shutdown;
    FileOpener open_file;
    FreeSpaceReader free_space;
    // One tick of the shutdown countdown.
    std::chrono::milliseconds countdown_tick{1000};
    // Tests: limits and seams for every engine of every run.
    std::optional<BackupRunOptions> run_options;
    // How long a read of the catalogue waits for another process's lock.
    std::optional<std::chrono::milliseconds> catalogue_busy_timeout;
    // Tells the result of a run that ends while the window is hidden (a
    // scheduled or tray-started run, most likely), where a result box would
    // wait on a screen nobody looks at. Empty: every result is a box.
    std::shared_ptr<DesktopNotifier> notifier;
};

class BackupTab : public QWidget {
    Q_OBJECT

public:
    // The line of bytes under the file bar changes at most this often.
    static constexpr int kBytesLineIntervalMs = 500;

    explicit BackupTab(QWidget* parent = nullptr, BackupTabServices services = {});
    // A backup still running is asked to stop and left to end by itself.
    ~BackupTab() override;

    // Set before `run_backup` to shut the computer down after the next
    // backup that reaches its end, failed files or not (the one running,
    // if one runs); cleared when a backup finishes, and when the start is
    // refused while none runs.
    bool shutdown_pending = false;

    // True while a backup worker is still running.
    bool is_backup_running() const;
    // Stops a running backup without asking, as the Yes of the cancel
    // question does: the tab says "Cancelling..." at once, and the run ends
    // and reports as any run (calling `close_after_backup`'s function).
    void stop_backup();
    // The tab is going away: a running backup is asked to stop, without a
    // question, and no longer reports to this tab. The worker ends by
    // itself and then deletes itself.
    void cancel_for_quit();
    // The application closes after the running backup: when the run ends,
    // whatever its outcome (stopped by `stop_backup` too), `close` is called
    // once in place of the result box (a shutdown request still has its
    // countdown first). Dropped by `cancel_for_quit`.
    void close_after_backup(std::function<void()> close) { close_after_backup_ = std::move(close); }
    // How often a backup was asked for, whatever then happened.
    int run_backup_calls() const { return run_backup_calls_; }

    // Starts a backup unless one runs, the configuration is missing or the
    // backup location no longer holds the known backup set; each refusal
    // is told (the last one as `notice` says) and logged.
    BackupStart start_backup(UnavailableNotice notice);

    // Widgets (the Settings tab sets the backup label).
    QLabel* source_label() const { return source_label_; }
    QLabel* backup_label() const { return backup_label_; }
    QLabel* last_backup_label() const { return last_backup_label_; }
    QLabel* files_label() const { return files_label_; }
    QLabel* size_label() const { return size_label_; }
    QLabel* free_space_label() const { return free_space_label_; }
    QPushButton* backup_button() const { return backup_button_; }
    QPushButton* shutdown_button() const { return shutdown_button_; }
    QPushButton* view_logs_button() const { return view_logs_button_; }
    QPushButton* verify_button() const { return verify_button_; }
    QLabel* overall_label() const { return overall_label_; }
    QProgressBar* overall_progress() const { return overall_progress_; }
    QLabel* file_progress_label() const { return file_progress_label_; }
    QProgressBar* file_progress() const { return file_progress_; }
    // The bytes copied of the bytes to copy and the time left.
    QLabel* bytes_label() const { return bytes_label_; }
    QLabel* current_file_label() const { return current_file_label_; }
    LiveLog* live_log() const { return live_log_; }
    QTableWidget* history_table() const { return history_table_; }
    // Says why the figures and the history are not shown; hidden while the
    // catalogue was read.
    QLabel* catalogue_notice_label() const { return catalogue_notice_label_; }
    QPushButton* catalogue_refresh_button() const { return catalogue_refresh_button_; }
    // Shown with the notice when the catalogue is lost beside its backups.
    QPushButton* catalogue_rebuild_button() const { return catalogue_rebuild_button_; }
    BackupWorker* worker() const { return worker_; }
    // True while the stored copies are being verified.
    bool is_verify_running() const;
    // The newest backup: the run that ended last here, else the newest
    // session of the catalogue; nothing while there is none.
    const std::optional<LastBackup>& last_backup() const { return last_backup_; }

Q_SIGNALS:
    // `last_backup` changed.
    void last_backup_changed();
    // True just before a backup's worker starts; false once its thread has
    // ended (the run's catalogue is closed by then).
    void backup_running_changed(bool running);

public Q_SLOTS:
    // start_backup with a box for every refusal.
    void run_backup();
    void cancel_backup();
    void view_logs();
    // The figures and the history, read together; `update_statistics` and
    // `load_backup_history` read one of them.
    void refresh_catalogue_view();
    void update_statistics();
    void load_backup_history();
    // A new backup location (the Settings tab): its label, and the figures
    // and history of the catalogue there, or none while it has none.
    void show_backup_location(const QString& location);

    void on_backup_progress(const QString& message);
    void on_backup_progress_percent(int percent, const QString& status);
    void on_overall_progress(int current, int total, const QString& name);
    void on_file_progress(const QString& path, int percent);
    // The built-in copy's byte counts of the folder being backed up.
    void on_bytes_progress(qint64 copied, qint64 total);
    // The bar and label updates of the last moments, shown now rather than
    // at the next short interval.
    void show_pending_progress();
    // `success`: the run reached its end; `failed_files`: what it could
    // not back up then.
    void on_backup_finished(bool success, const QString& message, int failed_files = 0,
                            RunTotals totals = {});

    void on_history_cell_double_clicked(int row, int column);
    void show_failed_files_dialog(qint64 session_id);
    void copy_failed_files_to_clipboard(const std::vector<FailedFile>& failed_files);
    void restore_column_widths();
    void save_column_widths();

    void run_backup_and_shutdown();
    void show_shutdown_countdown(int failed_files = 0);
    void perform_shutdown();

    // Verifies the stored copies of the current versions, unless a backup
    // runs; the result is told in a box or in a list of the problems.
    void verify_backup();
    void cancel_verify();
    // Rebuilds the lost catalogue of the backup directory, without a box
    // first (the notice's button says what it does).
    void rebuild_catalogue();

Q_SIGNALS:
    // A run has ended and the tab shows its result; the catalogue changed.
    void backup_ended();
    // The backup directory holds a readable catalogue again after a rebuild.
    void catalogue_rebuilt();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The "Source:" row: the folders a run backs up, all of them (and the
    // excluded ones) in its tool tip.
    void show_selected_folders();
    void init_ui();
    QWidget* make_status_group();
    void make_buttons(QVBoxLayout* layout);
    void make_progress_widgets(QVBoxLayout* layout);
    QWidget* make_history_group();
    void set_running_look(bool running);
    // The window is hidden or minimised and a notifier is there: a run's
    // result is a desktop notification rather than a box.
    bool tells_results_by_notification() const;
    void read_catalogue(bool statistics, bool history);
    void show_statistics(const BackupStatistics& stats);
    void show_history(const std::vector<BackupSession>& sessions);
    // The free space of the backup drive, read afresh.
    void show_free_space();
    // The line of bytes, left out of the progress shown so far.
    void show_bytes_line();
    void reset_bytes_line();
    // The figures of a catalogue without sessions, and no history.
    void show_empty_catalogue();
    // The figures and the history are unknown: `notice` says why.
    void show_unread_catalogue(const QString& notice);
    // The lost catalogue of the backup directory, offered a rebuild in a
    // box: true when the user took the offer (the rebuild has started).
    bool offer_rebuild_of(const LostCatalogue& lost, const QString& consequence);
    // The notice and its rebuild button for a lost catalogue; false when
    // the catalogue is not lost beside backups.
    bool show_lost_catalogue();
    void set_verifying_look(bool verifying);
    void on_verify_progress(const TaskProgress& progress);
    void on_verify_ended();
    void tell_verify_result(const VerifyReport& report);
    void add_log_line(const QString& text);
    QString time_text() const;
    std::filesystem::path catalogue_file() const;
    // After a run: the settings keep the identity of the catalogue in the
    // directory the run used, while it is still the configured one.
    void remember_backup_set();
    // `start_backup` once no backup runs.
    BackupStart start_idle_backup(UnavailableNotice notice);
    void refuse_unavailable_location(const QString& directory, LocationState state,
                                     UnavailableNotice notice);
    // Stored folder entries that are not full paths, which the run skips:
    // told in a box once per entry while the program runs.
    void tell_refused_folder_entries();

    // The file bar and the current-file label change once per short
    // interval, with the newest values: a run sends them for every file.
    struct FileBarUpdate {
        std::optional<int> maximum;
        int value = 0;
        QString label;
    };
    void schedule_progress_display();

    // The copying of the current folder: when it began, and its newest
    // counts, shown at most every kBytesLineIntervalMs.
    struct BytesLine {
        std::optional<QDateTime> copy_began;
        std::optional<QDateTime> shown_at;
        qint64 copied = 0;
        qint64 total = 0;
    };

    BackupTabServices services_;
    AppSettings settings_;
    QPointer<BackupWorker> worker_;
    std::shared_ptr<WorkerRelay> relay_;
    int run_backup_calls_ = 0;
    std::function<void()> close_after_backup_;
    // The backup directory of the running worker and the identity of the
    // catalogue found there at the start (empty: a new set).
    QString running_directory_;
    std::string running_catalogue_id_;
    QStringList told_refused_entries_;

    QLabel* source_label_ = nullptr;
    QLabel* backup_label_ = nullptr;
    QLabel* last_backup_label_ = nullptr;
    QLabel* files_label_ = nullptr;
    QLabel* size_label_ = nullptr;
    QLabel* free_space_label_ = nullptr;
    QPushButton* backup_button_ = nullptr;
    QMetaObject::Connection backup_button_action_;
    QPushButton* shutdown_button_ = nullptr;
    QPushButton* view_logs_button_ = nullptr;
    QPushButton* verify_button_ = nullptr;
    QLabel* overall_label_ = nullptr;
    QProgressBar* overall_progress_ = nullptr;
    QLabel* file_progress_label_ = nullptr;
    QProgressBar* file_progress_ = nullptr;
    QLabel* bytes_label_ = nullptr;
    QLabel* current_file_label_ = nullptr;
    LiveLog* live_log_ = nullptr;
    QTableWidget* history_table_ = nullptr;
    // Set while the history's columns follow their contents, which does not
    // store their widths.
    bool fitting_columns_ = false;
    std::optional<LastBackup> last_backup_;
    // A run ended here: its result, not the history's newest session (one
    // folder's of the run), is the last backup.
    bool run_ended_ = false;
    QLabel* catalogue_notice_label_ = nullptr;
    QPushButton* catalogue_refresh_button_ = nullptr;
    QPushButton* catalogue_rebuild_button_ = nullptr;

    // The check of the stored copies and what it found so far.
    QPointer<TaskWorker> verify_worker_;
    std::shared_ptr<VerifyReport> verify_report_;
    QElapsedTimer verify_clock_;

    std::optional<FileBarUpdate> pending_file_bar_;
    std::optional<QString> pending_current_file_;
    QTimer progress_display_timer_;
    BytesLine bytes_line_;
    QTimer bytes_line_timer_;
    // "HH:MM:SS" of the live log's lines, read again at most every 100 ms.
    mutable QString time_text_;
    mutable QElapsedTimer time_text_age_;
};

}  // namespace kestrova
