#include "tabs/settings_tab.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFont>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QTime>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "platform/elevation.h"
#include "tabs/settings_tab_styles.h"
#include "tabs/settings_tab_texts.h"

namespace kestrova {
namespace {

namespace style = settings_tab_style;

constexpr const char* kNoFoldersEntry = QT_TRANSLATE_NOOP(
    "kestrova::SettingsTab", "(No folders selected - click 'Change Folders' to select)");

// The stored entries as listed; one that is not a full path is not backed
// up, and says so.
QStringList shown_folder_entries(const QStringList& entries) {
    QStringList shown;
    for (const QString& entry : entries) {
        shown.append(is_full_folder_path(entry)
                         ? entry
                         : entry + SettingsTab::tr("  (not a full path - not backed up)"));
    }
    return shown;
}

// Starts at index 1 because Qt puts the program name at index 0: a start with two arguments gives
// a list of two, a start with none gives an empty list.
std::vector<std::string> current_arguments() {
    std::vector<std::string> arguments;
    const QStringList all = QCoreApplication::arguments();
    for (qsizetype index = 1; index < all.size(); ++index) {
        arguments.push_back(all[index].toStdString());
    }
    return arguments;
}

SettingsTabServices with_defaults(SettingsTabServices services) {
    if (!services.dialogs) {
        services.dialogs = std::make_shared<QtUserDialogs>();
    }
    if (!services.auto_start.write || !services.auto_start.remove) {
        services.auto_start = system_auto_start_entry();
    }
    if (!services.make_installer) {
        services.make_installer = [desktop = services.desktop] {
            return ContextMenuInstaller(application_executable(), desktop);
        };
    }
    services.folder_page.desktop = services.desktop;
    if (!services.is_elevated) {
        services.is_elevated = platform::process_is_elevated;
    }
    if (!services.restart_elevated) {
        services.restart_elevated = [](const std::vector<std::string>& arguments) {
            return platform::start_elevated(application_executable(), arguments);
        };
    }
    if (!services.arguments) {
        services.arguments = current_arguments();
    }
    if (!services.quit_application) {
        services.quit_application = [] { QCoreApplication::quit(); };
    }
    if (!services.update_check) {
        services.update_check = default_update_check();
    }
    if (!services.open_address) {
        services.open_address = system_address_opener();
    }
    if (!services.system_schedule.complete()) {
        services.system_schedule = system_schedule();
    }
    return services;
}

// The layout installs itself on the group, which then owns it. Callers cast group->layout() to
// QVBoxLayout without a check, so the layout type here and those casts must change together.
QGroupBox* group_with_layout(const QString& title, QWidget* parent) {
    auto* group = new QGroupBox(title, parent);
    new QVBoxLayout(group);
    return group;
}

}  // namespace

SettingsTab::SettingsTab(QWidget* parent, SettingsTabServices services)
    : QWidget(parent), services_(with_defaults(std::move(services))) {
    init_ui();
    load_settings();
}

SettingsTab::~SettingsTab() = default;

void SettingsTab::init_ui() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);

    auto* content = new QWidget(scroll);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(style::kContentMargin, style::kContentMargin, style::kContentMargin,
                               style::kContentMargin);
    layout->setSpacing(style::kContentSpacing);

    auto* title = new QLabel(tr("Settings"), content);
    title->setFont(QFont(QStringLiteral("Arial"), style::kTitlePointSize, QFont::Bold));
    layout->addWidget(title);

    layout->addWidget(create_directories_section());
    layout->addWidget(create_schedule_section());
    layout->addWidget(create_retention_section());
    layout->addWidget(create_startup_section());
    layout->addWidget(create_exclusion_section());
    layout->addWidget(create_integration_section());
    layout->addWidget(create_about_section());

    auto* save_row = new QHBoxLayout();
    save_row->addStretch();
    save_button_ = new QPushButton(tr("Save Settings"), content);
    save_button_->setMinimumHeight(style::kLargeButtonMinimumHeight);
    save_button_->setStyleSheet(QLatin1String(style::kSaveButton));
    connect(save_button_, &QPushButton::clicked, this, &SettingsTab::save_settings);
    save_row->addWidget(save_button_);
    layout->addLayout(save_row);
    layout->addStretch();

    scroll->setWidget(content);
}

QWidget* SettingsTab::create_directories_section() {
    QGroupBox* group = group_with_layout(tr("Backup Directories"), this);
    auto* layout = static_cast<QVBoxLayout*>(group->layout());

    auto* warning =
        new QLabel(tr("⚠️ <b>WARNING:</b> Changing these directories is NOT recommended after "
                      "initial setup.\nChanging directories will require a complete rebuild of "
                      "your backup history!"),
                   group);
    warning->setTextFormat(Qt::RichText);
    warning->setWordWrap(true);
    warning->setStyleSheet(QLatin1String(style::kDirectoryWarning));
    layout->addWidget(warning);

    auto* header = new QHBoxLayout();
    auto* folders_title = new QLabel(tr("<b>Folders to Backup:</b>"), group);
    folders_title->setTextFormat(Qt::RichText);
    header->addWidget(folders_title);
    header->addStretch();
    change_folders_button_ = new QPushButton(tr("Change Folders..."), group);
    change_folders_button_->setStyleSheet(QLatin1String(style::kChangeFoldersButton));
    connect(change_folders_button_, &QPushButton::clicked, this,
            &SettingsTab::change_source_directory);
    header->addWidget(change_folders_button_);
    layout->addLayout(header);

    folder_list_ = new QListWidget(group);
    folder_list_->setMaximumHeight(style::kFolderListMaximumHeight);
    folder_list_->setStyleSheet(QLatin1String(style::kFolderList));
    layout->addWidget(folder_list_);

    // Shown only when some folder is left out.
    excluded_folders_title_ = new QLabel(tr("<b>Excluded Folders:</b>"), group);
    excluded_folders_title_->setTextFormat(Qt::RichText);
    layout->addWidget(excluded_folders_title_);
    excluded_folder_list_ = new QListWidget(group);
    excluded_folder_list_->setMaximumHeight(style::kFolderListMaximumHeight);
    excluded_folder_list_->setStyleSheet(QLatin1String(style::kFolderList));
    layout->addWidget(excluded_folder_list_);

    auto* backup_row = new QHBoxLayout();
    backup_row->addWidget(new QLabel(tr("Backup:"), group));
    backup_dir_input_ = new QLineEdit(group);
    backup_dir_input_->setReadOnly(true);
    backup_row->addWidget(backup_dir_input_);
    change_backup_button_ = new QPushButton(tr("Change..."), group);
    change_backup_button_->setStyleSheet(QLatin1String(style::kChangeLocationButton));
    connect(change_backup_button_, &QPushButton::clicked, this,
            &SettingsTab::change_backup_directory);
    backup_row->addWidget(change_backup_button_);
    layout->addLayout(backup_row);
    return group;
}

QWidget* SettingsTab::create_schedule_section() {
    QGroupBox* group = group_with_layout(tr("Backup Schedule"), this);
    auto* layout = static_cast<QVBoxLayout*>(group->layout());

    schedule_enabled_ = new QCheckBox(tr("Enable automatic daily backups"), group);
    connect(schedule_enabled_, &QCheckBox::toggled, this, &SettingsTab::schedule_toggled);
    layout->addWidget(schedule_enabled_);

    auto* form = new QFormLayout();
    schedule_time_ = new QTimeEdit(group);
    schedule_time_->setDisplayFormat(QStringLiteral("hh:mm AP"));
    form->addRow(tr("Backup time:"), schedule_time_);
    layout->addLayout(form);

    // A day whose backup time passed while Kestrova was not running (or the
    // computer slept) has its backup at the next start; off by default.
    catch_up_missed_backup_ = new QCheckBox(tr("Run a missed backup when Kestrova starts"), group);
    layout->addWidget(catch_up_missed_backup_);

    // The system's scheduler starts `kestrova-cli run` at the backup time;
    // Kestrova's own schedule then stands down.
    run_without_app_ =
        new QCheckBox(tr("Run scheduled backups even when Kestrova is not running"), group);
    run_without_app_->setToolTip(
        tr("The system starts the daily backup at the backup time, also while "
           "Kestrova is closed."));
    layout->addWidget(run_without_app_);

    backup_on_shutdown_ = new QCheckBox(tr("Ask to run backup when closing Kestrova"), group);
    layout->addWidget(backup_on_shutdown_);
    return group;
}

QWidget* SettingsTab::create_startup_section() {
    QGroupBox* group = group_with_layout(tr("Startup Options"), this);
    auto* layout = static_cast<QVBoxLayout*>(group->layout());
    auto_start_ =
        new QCheckBox(settings_tab_text(kSettingsTabTexts[services_.desktop].auto_start), group);
    start_minimized_ = new QCheckBox(tr("Start minimized to system tray"), group);
    show_notifications_ = new QCheckBox(tr("Show system tray notifications"), group);
    layout->addWidget(auto_start_);
    layout->addWidget(start_minimized_);
    layout->addWidget(show_notifications_);
    return group;
}

void SettingsTab::load_settings() {
    const QStringList folders = settings_.included_folders();
    folder_list_->clear();
    if (folders.isEmpty() && settings_.value(settings_keys::included_folders).isEmpty()) {
        folder_list_->addItem(tr(kNoFoldersEntry));
    } else {
        // A text of commas and blanks alone shows no entry at all.
        folder_list_->addItems(shown_folder_entries(folders));
    }
    const QStringList excluded = settings_.excluded_folders();
    excluded_folder_list_->clear();
    excluded_folder_list_->addItems(shown_folder_entries(excluded));
    excluded_folders_title_->setVisible(!excluded.isEmpty());
    excluded_folder_list_->setVisible(!excluded.isEmpty());
    backup_dir_input_->setText(settings_.backup_directory());

    schedule_enabled_->setChecked(settings_.scheduled_backup_enabled());
    schedule_time_->setTime(QTime(settings_.schedule_hour(), settings_.schedule_minute()));
    backup_on_shutdown_->setChecked(settings_.backup_on_shutdown());
    catch_up_missed_backup_->setChecked(settings_.catch_up_missed_backup());
    run_without_app_->setChecked(settings_.scheduled_backup_without_app());
    load_retention();
    auto_start_->setChecked(settings_.auto_start());
    start_minimized_->setChecked(settings_.start_minimized());
    show_notifications_->setChecked(settings_.show_tray_notification());
    schedule_toggled(schedule_enabled_->isChecked());

    load_exclusion_patterns();
}

void SettingsTab::save_settings() {
    settings_.set_scheduled_backup_enabled(schedule_enabled_->isChecked());
    // The time is stored while daily backups are off, too.
    const QTime time = schedule_time_->time();
    settings_.set_schedule_time(time.hour(), time.minute());
    settings_.set_backup_on_shutdown(backup_on_shutdown_->isChecked());
    settings_.set_catch_up_missed_backup(catch_up_missed_backup_->isChecked());
    save_retention();
    apply_system_schedule();
    settings_.set_auto_start(auto_start_->isChecked());
    settings_.set_start_minimized(start_minimized_->isChecked());
    settings_.set_show_tray_notification(show_notifications_->isChecked());
    settings_.sync();

    if (auto_start_->isChecked()) {
        enable_auto_start();
    } else {
        disable_auto_start();
    }
    if (services_.setup_backup_timer) {
        services_.setup_backup_timer();
    }
    services_.dialogs->information(this, tr("Settings Saved"),
                                   tr("Your settings have been saved successfully."));
}

void SettingsTab::schedule_toggled(bool checked) {
    schedule_time_->setEnabled(checked);
    run_without_app_->setEnabled(checked);
}

void SettingsTab::enable_auto_start() {
    // The namespace must be spelled out: inside the class the plain name finds this member, which
    // takes no arguments, and hides the free function.
    kestrova::enable_auto_start(this, *services_.dialogs, services_.auto_start);
}

void SettingsTab::disable_auto_start() {
    kestrova::disable_auto_start(this, *services_.dialogs, services_.auto_start);
}

}  // namespace kestrova
