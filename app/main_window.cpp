#include "app/main_window.h"

#include <QAction>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMenuBar>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <exception>

#include "app/about_dialog.h"
#include "app/backup_scheduler.h"
#include "app/builtin_icon.h"
#include "app/icon_file.h"
#include "app/services/version.h"
#include "app/settings/path_text.h"
#include "app/splash_screen.h"
#include "app/tab_index.h"
#include "app/window_placement.h"
#include "engine/catalogue/database.h"
#include "engine/logging.h"
#include "platform/resource_folder.h"
#include "platform/standard_folders.h"
#include "tabs/backup_tab.h"
#include "tabs/recovery_tab.h"
#include "tabs/settings_tab.h"

namespace kestrova {
namespace {

constexpr int kMinimumWidth = 1000;
constexpr int kMinimumHeight = 700;

WindowServices with_defaults(WindowServices services) {
    if (!services.dialogs) {
        services.dialogs = std::make_shared<QtUserDialogs>();
    }
    if (!services.make_tray) {
        services.make_tray = system_tray_icon_factory();
    }
    if (!services.clock) {
        services.clock = system_clock();
    }
    if (!services.exit_application) {
        services.exit_application = [](int status) { QCoreApplication::exit(status); };
    }
    if (services.resource_folder.empty()) {
        services.resource_folder = default_resource_folder();
    }
    if (!services.screen_area) {
        services.screen_area = primary_screen_area;
    }
    if (!services.take_command) {
        services.take_command = runtime_folder_command_taker();
    }
    if (!services.system_schedule.complete()) {
        services.system_schedule = system_schedule();
    }
    return services;
}

}  // namespace

std::filesystem::path default_resource_folder() {
    return platform::resource_folder_of(qstring_to_path(QCoreApplication::applicationDirPath()))
        .folder;
}

KestrovaGUI::KestrovaGUI(WindowServices services, QWidget* parent)
    : QMainWindow(parent),
      services_(with_defaults(std::move(services))),
      logger_(logging::get(logging::kGuiLogger)) {
    setup_logging();
    if (services_.after_logging_set_up) {
        services_.after_logging_set_up(*logger_);
    }
    // Before the wizard, whose window takes the icon from its parent.
    load_icons();
    if (!run_first_run_wizard_if_needed()) {
        setup_cancelled_ = true;
        return;
    }
    init_ui();
    load_configuration();
}

// Defined here because scheduler_ is a unique_ptr to a type the header only forward-declares, and
// deleting it needs the full definition.
KestrovaGUI::~KestrovaGUI() = default;

void KestrovaGUI::setup_logging() {
    try {
        const std::filesystem::path log_file =
            logging::setup_application_logging(platform::state_folder());
        logger_->info("Logging to: {}", log_file.string());
    } catch (const std::exception& error) {
        // Without a log file the program still runs and logs to standard error.
        logging::log_to_stderr(true);
        logger_->error("Could not set up the log file: {}", error.what());
    }
}

bool KestrovaGUI::run_first_run_wizard_if_needed() {
    // Having no wizard counts as success but leaves first_run_completed_ false, so no first backup
    // is promised.
    if (settings_.setup_complete() || !services_.first_run_wizard) {
        return true;
    }
    first_run_completed_ = services_.first_run_wizard(this);
    return first_run_completed_;
}

void KestrovaGUI::init_ui() {
    setWindowTitle(tr("Kestrova v%1 - Intelligent Backup Solution")
                       .arg(QString::fromStdString(get_version())));
    load_icons();
    place_on_screen();
    setup_menu();
    if (!services_.notifier) {
        const std::filesystem::path image = services_.resource_folder / splash::kIconFileName;
        std::error_code error;
        services_.notifier = system_desktop_notifier(
            [this](const DesktopNotification& notification) {
                show_notification_in_tray(notification);
            },
            std::filesystem::exists(image, error)
                ? QUrl::fromLocalFile(path_to_qstring(image)).toString()
                : QString());
    }
    setup_tabs();
    setup_tray_icon();
    if (!services_.make_timer) {
        services_.make_timer = qt_timer_factory(this);
    }
    scheduler_ = std::make_unique<BackupScheduler>(
        settings_, *services_.clock, logger_, services_.make_timer,
        [this](UnavailableNotice notice) { return start_backup_of_the_day(notice); },
        services_.system_schedule.exists);
    setup_backup_timer();
    setup_command_watcher();
    logger_->info("GUI initialized successfully");
}

void KestrovaGUI::load_icons() {
    const std::filesystem::path icon_path = services_.resource_folder / kWindowIconFileName;
    const IconFile icon = load_icon_file(icon_path);
    switch (icon.status) {
        case IconFile::Status::loaded:
            break;
        case IconFile::Status::missing:
            logger_->warn("Icon file not found at: {}", icon_path.string());
            break;
        case IconFile::Status::unreadable:
            logger_->warn("Could not load window icon: {}", icon.error.toStdString());
            break;
    }
    // The application's icon too, so that dialogs carry it.
    const QIcon shown = icon_or_builtin(icon);
    setWindowIcon(shown);
    QGuiApplication::setWindowIcon(shown);
}

void KestrovaGUI::place_on_screen() {
    const WindowPlacement placement =
        place_window(QSize(kMinimumWidth, kMinimumHeight), services_.screen_area());
    setMinimumSize(placement.minimum);
    if (placement.position) {
        move(*placement.position);
    }
}

void KestrovaGUI::setup_menu() {
    QMenu* help_menu = menuBar()->addMenu(tr("&Help"));
    QAction* about = help_menu->addAction(tr("&About Kestrova"));
    connect(about, &QAction::triggered, this, &KestrovaGUI::show_about_dialog);

    // Ctrl+Q quits as the tray's Exit does, question first. The window's
    // own action, so that the menu bar stays as it is.
    auto* quit = new QAction(tr("Quit"), this);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(quit, &QAction::triggered, this, &KestrovaGUI::quit_application);
    addAction(quit);
}

void KestrovaGUI::setup_tabs() {
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    tab_widget_ = new QTabWidget(central);
    tab_widget_->setDocumentMode(true);
    layout->addWidget(tab_widget_);
    setCentralWidget(central);

    // Each tab loads its own data when constructed, in this order, which is
    // also TabIndex's; the Recovery tab reads its tree at the first switch
    // to it, so that the window shows without reading the whole catalogue.
    backup_tab_ = new BackupTab(this, backup_tab_services());
    recovery_tab_ = new RecoveryTab(this, recovery_tab_services());
    settings_tab_ = new SettingsTab(this, settings_tab_services());
    tab_widget_->addTab(backup_tab_, tr("Backup"));
    tab_widget_->addTab(recovery_tab_, tr("Recovery"));
    tab_widget_->addTab(settings_tab_, tr("Settings"));
    if (!services_.backup) {
        services_.backup = backup_tab_control(*backup_tab_);
    }
    connect(backup_tab_, &BackupTab::backup_running_changed, this,
            &KestrovaGUI::record_backup_running);

    connect(tab_widget_, &QTabWidget::currentChanged, this, &KestrovaGUI::on_tab_changed);
    // A catalogue that another process held is read again after a backup.
    connect(backup_tab_, &BackupTab::backup_ended, recovery_tab_, &RecoveryTab::reload_if_unread);
    // A rebuilt catalogue is shown where its files are, on the Recovery tab;
    // the switch to the tab reads it.
    const auto show_rebuilt_catalogue = [this] {
        backup_tab_->refresh_catalogue_view();
        if (tab_widget_->currentIndex() == tab_position(TabIndex::recovery)) {
            recovery_tab_->load_file_tree();
        } else {
            tab_widget_->setCurrentIndex(tab_position(TabIndex::recovery));
        }
    };
    connect(backup_tab_, &BackupTab::catalogue_rebuilt, this, show_rebuilt_catalogue);
    connect(recovery_tab_, &RecoveryTab::catalogue_rebuilt, this, show_rebuilt_catalogue);
}

BackupTabServices KestrovaGUI::backup_tab_services() const {
    BackupTabServices tab;
    tab.dialogs = services_.dialogs;
    tab.clock = services_.clock;
    tab.catalogue_busy_timeout = services_.catalogue_busy_timeout;
    tab.notifier = services_.notifier;
    return tab;
}

RecoveryTabServices KestrovaGUI::recovery_tab_services() const {
    RecoveryTabServices tab;
    tab.dialogs = services_.dialogs;
    tab.catalogue_busy_timeout = services_.catalogue_busy_timeout;
    tab.clock = services_.clock;
    tab.load_at_construction = false;
    return tab;
}

SettingsTabServices KestrovaGUI::settings_tab_services() {
    SettingsTabServices tab;
    tab.dialogs = services_.dialogs;
    tab.system_schedule = services_.system_schedule;
    tab.setup_backup_timer = [this] { setup_backup_timer(); };
    tab.show_backup_location = [this](const QString& location) {
        if (backup_tab_ != nullptr) {
            backup_tab_->show_backup_location(location);
        }
    };
    tab.quit_application = [this] { quit_without_asking(); };
    return tab;
}

void KestrovaGUI::record_backup_running(bool running) {
    if (!services_.record_backup_running) {
        return;
    }
    if (const auto failure = services_.record_backup_running(running)) {
        // A second launch may then end this instance during the backup.
        logger_->error("Cannot record the running backup in the instance record: {}", *failure);
    }
}

// Runs only from the constructor, so these three copies do not follow later changes to the
// settings. db_path_ is derived from the backup folder and is not a setting of its own.
void KestrovaGUI::load_configuration() {
    source_directory_ = settings_.source_directory();
    backup_directory_ = settings_.backup_directory();
    db_path_ = path_to_qstring(catalogue_path(qstring_to_path(backup_directory_)));
    logger_->info("Configuration loaded - Source: {}, Backup: {}", source_directory_.toStdString(),
                  backup_directory_.toStdString());
}

void KestrovaGUI::on_tab_changed(int index) {
    // The tree is re-read from the catalogue on every switch to the tab.
    if (index == tab_position(TabIndex::recovery) && recovery_tab_ != nullptr) {
        recovery_tab_->load_file_tree();
    }
}

void KestrovaGUI::show_about_dialog() {
    services_.dialogs->message(this, about_dialog_request());
}

}  // namespace kestrova
