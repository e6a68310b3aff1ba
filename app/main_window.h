#pragma once

// KestrovaGUI, the main window: sets up the process-wide logging, runs the
// first-run wizard while set-up is incomplete, builds the three tabs, owns the
// tray icon and decides what closing and quitting mean. Closing normally only
// hides the window, so the daily scheduler keeps running in the tray. With
// `backup_on_shutdown` set, quitting first offers a backup and then closes
// when it has finished.

#include <QMainWindow>
#include <QString>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/command_watcher.h"
#include "app/services/clock.h"
#include "app/services/desktop_notifier.h"
#include "app/services/system_schedule.h"
#include "app/services/user_dialogs.h"
#include "app/settings/settings.h"
#include "app/timers.h"
#include "app/tray_icon.h"
#include "app/window_placement.h"
#include "tabs/backup_control.h"

class QCloseEvent;
class QMenu;
class QTabWidget;

namespace spdlog {
class logger;
}

namespace kestrova {

class BackupScheduler;
class BackupTab;
class RecoveryTab;
class SettingsTab;
struct BackupTabServices;
struct RecoveryTabServices;
struct SettingsTabServices;

// Runs the first-run wizard modally with `parent` as its parent; answers true
// when the user finished it and false when the user cancelled it.
using FirstRunWizard = std::function<bool(QWidget* parent)>;

// Everything the window talks to outside itself. Every member left empty
// takes its production default.
struct WindowServices {
    std::shared_ptr<UserDialogs> dialogs;  // default: the real Qt dialogs
    TrayIconFactory make_tray;             // default: QSystemTrayIcon
    std::shared_ptr<Clock> clock;          // default: the system clock
    // Called while `setup_complete` is not true. Without a wizard the window
    // opens anyway.
    FirstRunWizard first_run_wizard;
    // Ends the event loop with a status; default QCoreApplication::exit.
    std::function<void(int)> exit_application;
    // Folder holding "icon.ico" and "kvx_icon.png"; default:
    // default_resource_folder().
    std::filesystem::path resource_folder;
    // The primary screen's areas, which the window's minimum size and first
    // place come from; default: primary_screen_area().
    std::function<ScreenArea()> screen_area;
    // The daily scheduler's timers; default: QTimers parented to the window.
    TimerFactory make_timer;
    // The daily backup as a task of the system's scheduler, which the
    // Settings tab writes and the daily scheduler stands down for; default:
    // the platform's task.
    SystemSchedule system_schedule;
    // Where backups are started and stopped; default: the window's Backup
    // tab.
    std::shared_ptr<BackupControl> backup;
    // Where the command watcher takes a second launch's request; default:
    // the command file in the per-user runtime folder.
    CommandTaker take_command;
    // How long the tabs' reads of the catalogue wait for another process's
    // lock; default: tabs/catalogue_reads.h.
    std::optional<std::chrono::milliseconds> catalogue_busy_timeout;
    // Records in the instance record whether a backup is running, so that a
    // second launch never ends one: nothing on success, else why not.
    // Start-up passes the instance lock's; default: nothing is recorded.
    std::function<std::optional<std::string>(bool running)> record_backup_running;
    // Called once the log is set up, before the tabs are built: start-up's
    // own lines and clean-up (app/startup.h). Default: nothing.
    std::function<void(spdlog::logger&)> after_logging_set_up;
    // The desktop's notifications, which tell the result of a backup that
    // ends while the window is hidden; default: the system's, with the tray
    // icon's balloon where the desktop has none.
    std::shared_ptr<DesktopNotifier> notifier;
};

// The folder that holds the program's images: share/kestrova of the
// installation, or the executable's own folder in the build folder
// (platform/resource_folder.h).
std::filesystem::path default_resource_folder();

class KestrovaGUI : public QMainWindow {
    Q_OBJECT

public:
    explicit KestrovaGUI(WindowServices services = {}, QWidget* parent = nullptr);
    ~KestrovaGUI() override;

    // True when the first-run wizard was cancelled: the window is then not
    // built (no tabs, no tray) and start-up ends the program with status 0.
    bool setup_cancelled() const { return setup_cancelled_; }
    // True when the first-run wizard ran and was finished while this window
    // was built: start-up then starts the first backup.
    bool first_run_completed() const { return first_run_completed_; }

    QTabWidget* tab_widget() const { return tab_widget_; }
    BackupTab* backup_tab() const { return backup_tab_; }
    RecoveryTab* recovery_tab() const { return recovery_tab_; }
    SettingsTab* settings_tab() const { return settings_tab_; }
    TrayIcon* tray_icon() const { return tray_icon_; }
    CommandWatcher* command_watcher() const { return command_watcher_; }
    UserDialogs& dialogs() const { return *services_.dialogs; }
    const Clock& clock() const { return *services_.clock; }
    const WindowServices& services() const { return services_; }

    // The configuration read at start (kept and logged).
    const QString& source_directory() const { return source_directory_; }
    const QString& backup_directory() const { return backup_directory_; }
    const QString& db_path() const { return db_path_; }

    // Sets the Backup tab's `shutdown_pending` and starts its backup, with no
    // question and without touching `last_backup_date` (the backup-and-shutdown
    // start and the tray).
    void start_backup_and_shutdown();
    // The backup that a finished first-run wizard promises: the Backup tab's
    // own start, leaving `last_backup_date` to the scheduler.
    void start_first_backup();

public Q_SLOTS:
    void on_tab_changed(int index);
    void quit_application();
    // Quits as a confirmed Exit does, without asking (an elevated instance
    // of the program takes over).
    void quit_without_asking();
    void show_about_dialog();

    // The daily scheduler. The Settings tab sets it up again after every
    // save, which applies the saved on/off state and never adds a timer.
    void setup_backup_timer();
    void start_backup_timer();
    void check_backup_schedule();

    // Asks the Backup tab for a backup and, once it has started, records
    // today as `last_backup_date`; the only writer of `last_backup_date`.
    void run_backup();
    // The tray's "Run Backup Now" and "Backup and Shutdown".
    void run_manual_backup();
    void backup_and_shutdown();

    // The command watcher: a second launch's view-versions request brings
    // the window up on the Recovery tab with that file's versions.
    void setup_command_watcher();
    void check_for_commands();
    void view_versions(const std::filesystem::path& file);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void setup_logging();
    bool run_first_run_wizard_if_needed();
    void init_ui();
    void load_icons();
    void place_on_screen();
    void setup_menu();
    void setup_tabs();
    // What the tabs receive: the window's own dialogs, clock and catalogue
    // wait, and its scheduler, Backup tab and quit for the Settings tab.
    BackupTabServices backup_tab_services() const;
    RecoveryTabServices recovery_tab_services() const;
    SettingsTabServices settings_tab_services();
    void setup_tray_icon();
    void show_window_from_tray();
    // The tray icon's tooltip names the last backup, when and how it ended.
    void show_last_backup_in_tray();
    // The balloon in place of a notification where the desktop has none.
    void show_notification_in_tray(const DesktopNotification& notification);
    void load_configuration();
    // Quits after the user confirmed it, or asks for a backup first (see
    // above); true when the event loop is ending now.
    bool quit_or_back_up_first(const char* log_message);
    // True when the backup started and the application closes after it.
    bool start_backup_before_closing(const char* log_message);
    // Asks whether to stop the running backup and quit; Yes quits once the
    // stopped run has ended.
    void stop_backup_and_quit(const char* log_message);
    // Quits now, or once a running backup, stopped here, has ended.
    void quit_now(const char* log_message);
    void quit_after_backup(const std::string& log_message);
    void end_application();
    void record_backup_running(bool running);
    // run_backup for the scheduler, which says how a backup location that
    // is not available is told and learns what came of it.
    BackupStart start_backup_of_the_day(UnavailableNotice notice);

    WindowServices services_;
    AppSettings settings_;
    std::shared_ptr<spdlog::logger> logger_;
    bool setup_cancelled_ = false;
    bool first_run_completed_ = false;
    bool quitting_ = false;
    // Quitting waits for the backup it stopped to end.
    bool quit_after_stopped_backup_ = false;

    QTabWidget* tab_widget_ = nullptr;
    BackupTab* backup_tab_ = nullptr;
    RecoveryTab* recovery_tab_ = nullptr;
    SettingsTab* settings_tab_ = nullptr;
    TrayIcon* tray_icon_ = nullptr;
    QMenu* tray_menu_ = nullptr;
    std::unique_ptr<BackupScheduler> scheduler_;
    CommandWatcher* command_watcher_ = nullptr;

    QString source_directory_;
    QString backup_directory_;
    QString db_path_;
};

}  // namespace kestrova
