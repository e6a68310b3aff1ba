#pragma once

// The program's start-up, from the command line to the event loop:
//
//  1. -h/--help prints the usage and ends (status 0). This comes before the
//     single-instance check, so asking for help never replaces a running
//     instance in the middle of its backup.
//  2. Single instance. A second launch either hands a view-versions request
//     to the running instance through the command file and ends (status 0),
//     or terminates the running instance, takes its lock and pauses (1 s)
//     with the lock held, so that no other launch can start meanwhile. An
//     instance whose record says that it runs a backup is never terminated:
//     the launch asks it to show its window (a --startup launch asks
//     nothing) and ends (status 0).
//  3. The rest of the command line; a rejected one ends with status 2.
//  4. The application object, its identity and the "Fusion" style.
//  5. The splash screen, painted before the window is built.
//  6. The main window; a cancelled first-run wizard ends with status 0. Its
//     dialogs close the splash before any box opens (app/startup_dialogs.h).
//  7. The start mode: backup and shut down, view versions, hidden (--startup,
//     or the `start_minimized` setting), normal; after a finished first-run
//     wizard, the first backup.
//  8. The event loop, whose status is the program's.
//
// Every service is injected so that tests drive each step. For trials with
// real processes, the environment variable KESTROVA_REPLACE_PAUSE_MS
// replaces the 1 s pause after a replacement.

#include <chrono>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line/command_line.h"
#include "app/services/user_dialogs.h"
#include "app/tab_index.h"
#include "platform/command_file.h"
#include "platform/runtime_folder.h"
#include "platform/single_instance.h"
#include "platform/top_level_windows.h"

class QApplication;
class QMainWindow;
class QSplashScreen;

namespace spdlog {
class logger;
}

namespace kestrova {

class KestrovaGUI;

inline constexpr std::string_view kOrganizationName = "Kestrova";
inline constexpr std::string_view kApplicationName = "Kestrova";
inline constexpr std::string_view kOrganizationDomain = "kestrova.app";
inline constexpr std::string_view kApplicationStyle = "Fusion";

// Second launches look for a visible window whose title contains this.
inline constexpr std::string_view kWindowTitleMark = "Kestrova";

inline constexpr std::chrono::milliseconds kReplacePause{1000};

enum class StartMode { backup_and_shutdown, view_versions, hidden, normal };

// The first mode that applies, in the order above. `start_minimized` (the
// setting, where it applies) hides a start that would otherwise be normal.
StartMode choose_start_mode(const CommandLineOptions& options, bool start_minimized);

// The operating-system services of steps 1 and 2.
struct InstanceServices {
    std::function<platform::FolderResult()> runtime_folder;
    std::function<platform::InstanceClaim(const std::filesystem::path&)> claim;
    std::function<platform::CommandWriteResult(const std::filesystem::path&, std::string_view)>
        write_view_versions_request;
    // Writes a "show" or "backup-and-shutdown" request.
    std::function<platform::CommandWriteResult(const std::filesystem::path&, std::string_view)>
        write_command;
    std::function<std::vector<platform::TopLevelWindow>()> visible_windows;
    std::function<void(const platform::TopLevelWindow&)> restore_and_focus;
    // Terminates the running instance and takes the lock into the claim,
    // keeping it from then on; answers how many processes it terminated.
    // A running instance that runs a backup is left alone, with the claim's
    // `holder_backing_up` set.
    std::function<int(const std::filesystem::path&, platform::InstanceClaim&)>
        replace_running_instance;
    std::function<void(std::chrono::milliseconds)> pause;
    std::chrono::milliseconds replace_pause = kReplacePause;
};

// The real services (KESTROVA_REPLACE_PAUSE_MS read here).
InstanceServices system_instance_services();

// The outcome of steps 1 to 3.
struct EarlyStart {
    std::optional<int> exit_status;  // set when the program ends here
    CommandLineOptions options;
    platform::InstanceClaim instance;  // keep it for the life of the process
    // Why the runtime folder is not the usual one, for the log; empty when
    // it is.
    std::string runtime_folder_note;
};

// Steps 1 to 3 on the arguments after the program name. The help goes to
// `out`; reasons and errors go to `err`.
EarlyStart start_before_application(const std::vector<std::string>& arguments,
                                    std::string_view program, InstanceServices& services,
                                    std::ostream& out, std::ostream& err);

// What start-up needs of the main window.
class StartWindow {
public:
    virtual ~StartWindow() = default;
    virtual QMainWindow* window() = 0;
    // The first-run wizard was cancelled: the program ends with status 0.
    virtual bool setup_cancelled() const = 0;
    virtual bool system_tray_available() const = 0;
    virtual void select_tab(TabIndex tab) = 0;
    // Sets the Backup tab's `shutdown_pending` and calls its `run_backup`.
    virtual void start_backup_and_shutdown() = 0;
    // The Recovery tab's `open_file_from_context_menu`.
    virtual void open_file_versions(const std::filesystem::path& file) = 0;
    // The first-run wizard was finished while the window was built.
    virtual bool first_run_completed() const = 0;
    // The Backup tab's `run_backup`: the first backup after the wizard.
    virtual void start_first_backup() = 0;
    // The `start_minimized` setting.
    virtual bool start_minimized() const = 0;
};

// Start-up's view of the real main window.
std::unique_ptr<StartWindow> wrap_main_window(std::unique_ptr<KestrovaGUI> gui);

// Step 7: puts the window into its start mode and closes the splash. After
// a finished first-run wizard it then starts the first backup, unless the
// mode has started one itself (backup and shut down).
void enter_start_mode(StartWindow& window, QSplashScreen& splash,
                      const CommandLineOptions& options);

// The services of steps 4 to 8.
struct ApplicationServices {
    // Default: KestrovaGUI with the first-run wizard as its hook and the
    // two below. `dialogs` are the window's: they close the splash before
    // any box opens.
    std::function<std::unique_ptr<StartWindow>(std::shared_ptr<UserDialogs> dialogs)> make_window;
    // Default: the real Qt dialogs.
    std::shared_ptr<UserDialogs> dialogs;
    std::function<int()> run_event_loop;    // default: QApplication::exec
    std::filesystem::path resource_folder;  // default: beside the executable
    // The window's WindowServices members of the same names.
    std::function<std::optional<std::string>(bool running)> record_backup_running;
    std::function<void(spdlog::logger&)> after_logging_set_up;
};

// What the real window is given from steps 1 and 2: the instance lock's
// record of a running backup, and once the log is set up, the runtime
// folder's note and (for the holder of the instance lock only) the removal
// of the comparison folders that instances ended at once left behind.
void add_instance_services(ApplicationServices& services, EarlyStart& start);

// Sets the application's names and style (step 4).
void apply_application_identity(QApplication& application);

// Steps 4 (on an existing application object) to 8.
int run_application(QApplication& application, const CommandLineOptions& options,
                    ApplicationServices services = {});

// The whole start-up of the real program; main() calls only this.
int run_kestrova(int argc, char** argv);

}  // namespace kestrova
