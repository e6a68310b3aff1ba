#pragma once

// SettingsTab, the third tab of the main window: the configuration the
// first-run wizard stored, and the means to change it afterwards. The
// folders to back up and the backup location are stored at once, each
// behind a warning; the schedule, retention and start-up options are stored
// by "Save Settings", which also writes or removes the system's task for
// the daily backup; the user's exclusion patterns are stored as they are
// added or removed. The tab also hosts the desktop-integration panel and the about
// panel with the update check.

#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/auto_start.h"
#include "app/services/product_site.h"
#include "app/services/system_schedule.h"
#include "app/services/user_dialogs.h"
#include "app/settings/settings.h"
#include "platform/desktop.h"
#include "shell/context_menu_installer.h"
#include "tabs/update_check.h"
#include "wizard/exclusions_page.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTimeEdit;

namespace kestrova {

// What the tab talks to outside itself, handed in by whoever builds the tab
// (the main window fills it with its own). Members left empty take the
// production defaults.
struct SettingsTabServices {
    std::shared_ptr<UserDialogs> dialogs;
    AutoStartEntry auto_start;
    // The daily backup as a task of the system's scheduler.
    SystemSchedule system_schedule;
    // The folder dialog's page (its tree's root, its browser).
    FolderPageServices folder_page;
    // The shell entries' installer; default: one for the Kestrova executable.
    std::function<ContextMenuInstaller()> make_installer;
    // Whether the process may change the shell entries, and the elevated
    // start of the program with the given arguments.
    std::function<bool()> is_elevated;
    std::function<std::optional<std::string>(const std::vector<std::string>& arguments)>
        restart_elevated;
    // The arguments this instance was started with, without the program.
    std::optional<std::vector<std::string>> arguments;
    // Ends the application without asking (after an elevated restart).
    std::function<void()> quit_application;
    // The main window's daily scheduler and the Backup tab's location label.
    std::function<void()> setup_backup_timer;
    std::function<void(const QString& location)> show_backup_location;
    std::optional<UpdateCheck> update_check;
    AddressOpener open_address;
    // The desktop the tab's texts and the folder dialog speak of.
    platform::Desktop desktop = platform::this_desktop();
};

class SettingsTab : public QWidget {
    Q_OBJECT

public:
    explicit SettingsTab(QWidget* parent = nullptr, SettingsTabServices services = {});
    ~SettingsTab() override;

    // The first entry of the pattern list that the user may remove.
    int first_user_pattern_row() const;

    QListWidget* folder_list() const { return folder_list_; }
    QLabel* excluded_folders_title() const { return excluded_folders_title_; }
    QListWidget* excluded_folder_list() const { return excluded_folder_list_; }
    QLineEdit* backup_dir_input() const { return backup_dir_input_; }
    QPushButton* change_folders_button() const { return change_folders_button_; }
    QPushButton* change_backup_button() const { return change_backup_button_; }
    QCheckBox* schedule_enabled() const { return schedule_enabled_; }
    QTimeEdit* schedule_time() const { return schedule_time_; }
    QCheckBox* backup_on_shutdown() const { return backup_on_shutdown_; }
    QCheckBox* catch_up_missed_backup() const { return catch_up_missed_backup_; }
    QCheckBox* run_without_app() const { return run_without_app_; }
    QCheckBox* remove_old_versions() const { return remove_old_versions_; }
    QSpinBox* keep_versions_days() const { return keep_versions_days_; }
    QCheckBox* auto_start() const { return auto_start_; }
    QCheckBox* start_minimized() const { return start_minimized_; }
    QCheckBox* show_notifications() const { return show_notifications_; }
    QListWidget* exclusion_list() const { return exclusion_list_; }
    QPushButton* add_pattern_button() const { return add_pattern_button_; }
    QPushButton* remove_pattern_button() const { return remove_pattern_button_; }
    QPushButton* save_button() const { return save_button_; }

    QLabel* context_menu_status_label() const { return context_menu_status_label_; }
    QPushButton* install_context_menu_btn() const { return install_context_menu_btn_; }
    QPushButton* uninstall_context_menu_btn() const { return uninstall_context_menu_btn_; }
    QLabel* desktop_menu_status_label() const { return desktop_menu_status_label_; }
    QPushButton* install_desktop_menu_btn() const { return install_desktop_menu_btn_; }
    QPushButton* uninstall_desktop_menu_btn() const { return uninstall_desktop_menu_btn_; }
    QLabel* winx_menu_status_label() const { return winx_menu_status_label_; }
    QPushButton* install_winx_menu_btn() const { return install_winx_menu_btn_; }
    QPushButton* uninstall_winx_menu_btn() const { return uninstall_winx_menu_btn_; }
    QLabel* start_menu_status_label() const { return start_menu_status_label_; }
    QPushButton* install_start_menu_btn() const { return install_start_menu_btn_; }
    QPushButton* uninstall_start_menu_btn() const { return uninstall_start_menu_btn_; }

    QLabel* version_label() const { return version_label_; }
    QPushButton* check_updates_button() const { return check_updates_button_; }
    QPushButton* visit_website_button() const { return visit_website_button_; }

public Q_SLOTS:
    void load_settings();
    void save_settings();
    void schedule_toggled(bool checked);
    void change_source_directory();
    void change_backup_directory();
    void add_exclusion_pattern();
    void remove_exclusion_pattern();
    void enable_auto_start();
    void disable_auto_start();

    // The integration panel.
    void update_context_menu_status();
    void update_all_shutdown_menu_status();
    bool check_admin_and_restart_if_needed();
    void install_context_menu();
    void uninstall_context_menu();
    void install_desktop_menu();
    void uninstall_desktop_menu();
    void install_winx_menu();
    void uninstall_winx_menu();
    void install_start_menu();
    void uninstall_start_menu();

    // The about panel.
    void check_for_updates();
    void open_website();

private:
    void init_ui();
    QWidget* create_directories_section();
    QWidget* create_schedule_section();
    QWidget* create_retention_section();
    QWidget* create_startup_section();
    QWidget* create_exclusion_section();
    QGroupBox* create_integration_section();
    QWidget* create_context_menu_block();
    QWidget* create_shutdown_block();
    QWidget* create_about_section();

    void load_retention();
    void save_retention();
    // Writes the system's task while the option is on (and daily backups
    // are), else removes it; stores the option as it now is.
    void apply_system_schedule();
    void load_exclusion_patterns();
    void update_remove_pattern_button();
    void store_user_patterns(const QStringList& patterns);
    // Runs one installer action and reports it; true when it succeeded.
    bool report_shell_result(const ShellResult& result, const char* failure_title);

    SettingsTabServices services_;
    AppSettings settings_;

    QListWidget* folder_list_ = nullptr;
    QLabel* excluded_folders_title_ = nullptr;
    QListWidget* excluded_folder_list_ = nullptr;
    QLineEdit* backup_dir_input_ = nullptr;
    QPushButton* change_folders_button_ = nullptr;
    QPushButton* change_backup_button_ = nullptr;
    QCheckBox* schedule_enabled_ = nullptr;
    QTimeEdit* schedule_time_ = nullptr;
    QCheckBox* backup_on_shutdown_ = nullptr;
    QCheckBox* catch_up_missed_backup_ = nullptr;
    QCheckBox* run_without_app_ = nullptr;
    QCheckBox* remove_old_versions_ = nullptr;
    QSpinBox* keep_versions_days_ = nullptr;
    QCheckBox* auto_start_ = nullptr;
    QCheckBox* start_minimized_ = nullptr;
    QCheckBox* show_notifications_ = nullptr;
    QListWidget* exclusion_list_ = nullptr;
    QPushButton* add_pattern_button_ = nullptr;
    QPushButton* remove_pattern_button_ = nullptr;
    QPushButton* save_button_ = nullptr;

    QLabel* context_menu_status_label_ = nullptr;
    QPushButton* install_context_menu_btn_ = nullptr;
    QPushButton* uninstall_context_menu_btn_ = nullptr;
    QLabel* desktop_menu_status_label_ = nullptr;
    QPushButton* install_desktop_menu_btn_ = nullptr;
    QPushButton* uninstall_desktop_menu_btn_ = nullptr;
    QLabel* winx_menu_status_label_ = nullptr;
    QPushButton* install_winx_menu_btn_ = nullptr;
    QPushButton* uninstall_winx_menu_btn_ = nullptr;
    QLabel* start_menu_status_label_ = nullptr;
    QPushButton* install_start_menu_btn_ = nullptr;
    QPushButton* uninstall_start_menu_btn_ = nullptr;

    QLabel* version_label_ = nullptr;
    QPushButton* check_updates_button_ = nullptr;
    QPushButton* visit_website_button_ = nullptr;
};

}  // namespace kestrova
