#include <spdlog/logger.h>

#include <QApplication>
#include <QLocale>
#include <QMainWindow>
#include <QSplashScreen>
#include <QStyleFactory>
#include <QTabWidget>
#include <iostream>

#include "app/main_window.h"
#include "app/services/light_palette.h"
#include "app/services/version.h"
#include "app/settings/settings.h"
#include "app/splash_screen.h"
#include "app/startup.h"
#include "app/startup_dialogs.h"
#include "app/translations.h"
#include "platform/temporary_folders.h"
#include "tabs/recovery_tab.h"
#include "wizard/onboarding_wizard.h"

namespace kestrova {
namespace {

QString to_qstring(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The real main window as start-up sees it.
class MainStartWindow final : public StartWindow {
public:
    explicit MainStartWindow(std::unique_ptr<KestrovaGUI> gui) : gui_(std::move(gui)) {}

    QMainWindow* window() override { return gui_.get(); }
    bool setup_cancelled() const override { return gui_->setup_cancelled(); }
    bool system_tray_available() const override {
        // The null test comes first: a window without a tray icon counts as having no tray.
        return gui_->tray_icon() != nullptr && gui_->tray_icon()->is_system_tray_available();
    }
    void select_tab(TabIndex tab) override {
        gui_->tab_widget()->setCurrentIndex(tab_position(tab));
    }
    void start_backup_and_shutdown() override { gui_->start_backup_and_shutdown(); }
    void open_file_versions(const std::filesystem::path& file) override {
        gui_->recovery_tab()->open_file_from_context_menu(file);
    }
    bool first_run_completed() const override { return gui_->first_run_completed(); }
    void start_first_backup() override { gui_->start_first_backup(); }
    bool start_minimized() const override { return AppSettings().start_minimized(); }

private:
    std::unique_ptr<KestrovaGUI> gui_;
};

void show_and_finish(StartWindow& window, QSplashScreen& splash) {
    // The window must be shown first: finish waits until the window is displayed before it closes
    // the splash screen.
    window.window()->show();
    splash.finish(window.window());
}

}  // namespace

std::unique_ptr<StartWindow> wrap_main_window(std::unique_ptr<KestrovaGUI> gui) {
    return std::make_unique<MainStartWindow>(std::move(gui));
}

// Shows the window as the mode asks, then starts the mode's own work. With the minimised setting
// on, a first run passes true && !true = false to choose_start_mode, so the setting has no effect
// yet.
void enter_start_mode(StartWindow& window, QSplashScreen& splash,
                      const CommandLineOptions& options) {
    // A first run shows the window it has just set up; the setting applies
    // from the next start on.
    const StartMode mode =
        choose_start_mode(options, window.start_minimized() && !window.first_run_completed());
    switch (mode) {
        case StartMode::backup_and_shutdown:
            show_and_finish(window, splash);
            window.select_tab(TabIndex::backup);
            window.start_backup_and_shutdown();
            break;
        case StartMode::view_versions:
            show_and_finish(window, splash);
            window.select_tab(TabIndex::recovery);
            // The optional is dereferenced untested, so this mode may be chosen only when
            // options.view_versions holds a value.
            window.open_file_versions(std::filesystem::path(*options.view_versions));
            break;
        case StartMode::hidden:
            // finish waits for a window on screen and this mode brings none up, so the splash is
            // closed directly.
            splash.close();
            // Without a tray a hidden window could never be brought back, so
            // it starts minimised instead.
            if (window.system_tray_available()) {
                window.window()->hide();
            } else {
                window.window()->showMinimized();
            }
            break;
        case StartMode::normal:
            show_and_finish(window, splash);
            break;
    }
    // The wizard's Finish button promises the first backup.
    if (window.first_run_completed() && mode != StartMode::backup_and_shutdown) {
        // The backup-and-shutdown mode is left out because it has asked for its own backup
        // already.
        window.start_first_backup();
    }
}

void apply_application_identity(QApplication& application) {
    QCoreApplication::setApplicationName(to_qstring(kApplicationName));
    QCoreApplication::setOrganizationName(to_qstring(kOrganizationName));
    QCoreApplication::setOrganizationDomain(to_qstring(kOrganizationDomain));
    if (QStyle* style = QStyleFactory::create(to_qstring(kApplicationStyle))) {
        application.setStyle(style);
    }
    // The style sheets' colours are chosen against a light ground: a dark
    // desktop palette would put dark text on dark grey and white on white.
    QApplication::setPalette(light_palette());
}

int run_application(QApplication& application, const CommandLineOptions& options,
                    ApplicationServices services) {
    apply_application_identity(application);
    std::unique_ptr<QSplashScreen> splash_screen;
    if (!services.make_window) {
        services.make_window = [&splash_screen, &services](std::shared_ptr<UserDialogs> dialogs) {
            WindowServices window_services;
            window_services.dialogs = dialogs;
            window_services.record_backup_running = services.record_backup_running;
            window_services.after_logging_set_up = services.after_logging_set_up;
            // The splash stays on top of other windows: it steps aside while
            // the wizard is open, which would otherwise lie beneath it.
            window_services.first_run_wizard = [&splash_screen, dialogs](QWidget* parent) {
                if (splash_screen) {
                    splash_screen->hide();
                }
                return run_first_run_wizard(parent, dialogs);
            };
            return wrap_main_window(std::make_unique<KestrovaGUI>(std::move(window_services)));
        };
    }
    if (!services.run_event_loop) {
        services.run_event_loop = [] { return QApplication::exec(); };
    }
    if (services.resource_folder.empty()) {
        services.resource_folder = default_resource_folder();
    }
    // Before the first text is made: the splash's, the wizard's, the window's.
    const InstalledTranslators translators =
        install_translations(services.resource_folder, QLocale());
    if (!services.dialogs) {
        services.dialogs = std::make_shared<QtUserDialogs>();
    }

    splash_screen =
        splash::make_splash_screen(services.resource_folder, QString::fromStdString(get_version()));
    splash_screen->show();
    QCoreApplication::processEvents();

    const std::unique_ptr<StartWindow> window = services.make_window(
        std::make_shared<SplashClosingDialogs>(services.dialogs, splash_screen.get()));
    if (window->setup_cancelled()) {
        splash_screen->close();
        return 0;
    }
    enter_start_mode(*window, *splash_screen, options);
    return services.run_event_loop();
}

void add_instance_services(ApplicationServices& services, EarlyStart& start) {
    if (platform::InstanceLock* lock = start.instance.lock.get()) {
        services.record_backup_running = [lock](bool running) {
            return lock->record_backup_running(running);
        };
    }
    const bool sole_instance = start.instance.state == platform::InstanceState::first;
    services.after_logging_set_up = [sole_instance,
                                     note = start.runtime_folder_note](spdlog::logger& logger) {
        if (!note.empty()) {
            logger.warn("Runtime folder: {}", note);
        }
        if (!sole_instance) {
            return;  // another instance may still use its folders
        }
        const platform::LeftFoldersRemoval removal =
            platform::remove_left_temporary_folders(kComparisonFolderPrefix);
        if (removal.removed > 0) {
            logger.info("Removed {} comparison folder(s) left by an instance that was ended",
                        removal.removed);
        }
        for (const std::string& error : removal.errors) {
            logger.warn("Cannot remove a comparison folder left by an ended instance: {}", error);
        }
    };
}

int run_kestrova(int argc, char** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.emplace_back(argv[i]);
    }
    const std::string program = argc > 0 && argv[0] != nullptr && *argv[0] != '\0'
                                    ? std::filesystem::path(argv[0]).filename().string()
                                    : std::string("kestrova");

    InstanceServices services = system_instance_services();
    // `start.instance` holds the single-instance lock until the program ends.
    EarlyStart start = start_before_application(arguments, program, services, std::cout, std::cerr);
    if (start.exit_status) {
        return *start.exit_status;
    }
    QApplication application(argc, argv);
    ApplicationServices application_services;
    add_instance_services(application_services, start);
    return run_application(application, start.options, std::move(application_services));
}

}  // namespace kestrova
