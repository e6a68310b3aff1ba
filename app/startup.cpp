#include "app/startup.h"

#include <charconv>
#include <cstdlib>
#include <ostream>
#include <thread>

#include "app/services/version.h"
#include "platform/running_instance.h"

namespace kestrova {
namespace {

std::chrono::milliseconds replace_pause_from_environment() {
    const char* text = std::getenv("KESTROVA_REPLACE_PAUSE_MS");
    if (text == nullptr || *text == '\0') {
        return kReplacePause;
    }
    int value = 0;
    const char* end = text + std::char_traits<char>::length(text);
    const auto [next, error] = std::from_chars(text, end, value);
    // The whole text must be one number that is not negative: "250" gives 250 ms, while "250ms", "
    // 250", "-5" and a value too large for int give the default pause.
    if (error != std::errc() || next != end || value < 0) {
        return kReplacePause;
    }
    return std::chrono::milliseconds(value);
}

// Brings the running instance's window forward when the desktop lists one.
// Where none is found (it sits in the tray, or the system lists no windows),
// the running instance shows itself when it reads the request.
void focus_running_instance(InstanceServices& services) {
    // Only the first matching window is raised, in the order the service lists them.
    for (const auto& window : services.visible_windows()) {
        if (window.title.find(kWindowTitleMark) != std::string::npos) {
            services.restore_and_focus(window);
            return;
        }
    }
}

// The running instance runs a backup: it is shown instead of replaced.
int show_running_instance(const ParsedCommandLine& parsed, std::string_view program,
                          InstanceServices& services, const std::filesystem::path& folder,
                          std::ostream& err) {
    const bool run = parsed.outcome == ParsedCommandLine::Outcome::run;
    if (run && parsed.options.backup_and_shutdown) {
        err << program
            << ": a backup is already running in the running instance; it is shown instead\n";
    } else if (run && parsed.options.startup) {
        // Nothing asked to be seen: the instance goes on in the tray.
        err << program << ": a backup is running in the running instance, which is kept\n";
        return 0;
    } else {
        err << program
            << ": a backup is running in the running instance; it is shown instead of being "
               "replaced\n";
    }
    const std::string_view command = run && parsed.options.backup_and_shutdown
                                         ? platform::kBackupAndShutdownCommand
                                         : platform::kShowWindowCommand;
    const auto written = services.write_command(folder, command);
    if (!written.ok()) {
        err << program << ": cannot hand the request to the running instance: " << written.error
            << "\n";
        return 0;
    }
    focus_running_instance(services);
    return 0;
}

// Steps 1 and 2. Returns the exit status when this launch ends here.
std::optional<int> settle_single_instance(const std::vector<std::string>& arguments,
                                          const ParsedCommandLine& parsed, std::string_view program,
                                          InstanceServices& services, EarlyStart& start,
                                          std::ostream& err) {
    platform::InstanceClaim& instance = start.instance;
    const platform::FolderResult folder = services.runtime_folder();
    start.runtime_folder_note = folder.note;
    if (!folder.ok()) {
        err << program << ": cannot check for a running instance: " << folder.error << "\n";
        return std::nullopt;
    }
    instance = services.claim(folder.folder);
    switch (instance.state) {
        case platform::InstanceState::first:
            return std::nullopt;
        case platform::InstanceState::unavailable:
            err << program << ": cannot check for a running instance: " << instance.error << "\n";
            return std::nullopt;
        case platform::InstanceState::another_running:
            break;
    }

    const HandOverRequest request = find_hand_over_request(arguments);
    if (request.found) {
        if (request.file) {
            const auto written = services.write_view_versions_request(folder.folder, *request.file);
            if (!written.ok()) {
                err << program
                    << ": cannot hand the request to the running instance: " << written.error
                    << "\n";
                return 0;
            }
            focus_running_instance(services);
        }
        return 0;
    }

    // A plain launch replaces the running instance. The pause comes after
    // the lock is ours: a launch arriving during it replaces this one
    // instead of starting beside it.
    if (services.replace_running_instance(folder.folder, instance) > 0) {
        services.pause(services.replace_pause);
    }
    if (instance.state == platform::InstanceState::another_running && instance.holder_backing_up) {
        return show_running_instance(parsed, program, services, folder.folder, err);
    }
    switch (instance.state) {
        case platform::InstanceState::first:
            break;
        case platform::InstanceState::unavailable:
            err << program << ": cannot check for a running instance: " << instance.error << "\n";
            break;
        case platform::InstanceState::another_running:
            err << program << ": another instance keeps running and could not be replaced\n";
            break;
    }
    return std::nullopt;
}

}  // namespace

// The first match wins when several options are set: `startup` together with `view_versions` gives
// view_versions, not hidden.
StartMode choose_start_mode(const CommandLineOptions& options, bool start_minimized) {
    if (options.backup_and_shutdown) {
        return StartMode::backup_and_shutdown;
    }
    // Both options above ask to see something (the versions of a file, the
    // backup that will shut the computer down), so the setting never hides
    // them.
    if (options.view_versions) {
        return StartMode::view_versions;
    }
    if (options.startup || start_minimized) {
        return StartMode::hidden;
    }
    return StartMode::normal;
}

InstanceServices system_instance_services() {
    InstanceServices services;
    services.runtime_folder = [] { return platform::runtime_folder(); };
    services.claim = [](const std::filesystem::path& folder) {
        return platform::claim_single_instance(folder);
    };
    services.write_view_versions_request = [](const std::filesystem::path& folder,
                                              std::string_view file) {
        return platform::write_view_versions_request(folder, file);
    };
    services.write_command = [](const std::filesystem::path& folder, std::string_view command) {
        return platform::write_command(folder, command);
    };
    services.visible_windows = [] { return platform::visible_top_level_windows(); };
    services.restore_and_focus = [](const platform::TopLevelWindow& window) {
        platform::restore_and_focus(window);
    };
    services.replace_running_instance = [](const std::filesystem::path& folder,
                                           platform::InstanceClaim& claim) {
        return platform::replace_running_instance(folder, claim);
    };
    services.pause = [](std::chrono::milliseconds duration) {
        std::this_thread::sleep_for(duration);
    };
    services.replace_pause = replace_pause_from_environment();
    return services;
}

EarlyStart start_before_application(const std::vector<std::string>& arguments,
                                    std::string_view program, InstanceServices& services,
                                    std::ostream& out, std::ostream& err) {
    EarlyStart start;
    ParsedCommandLine parsed = parse_command_line(arguments);
    if (parsed.outcome == ParsedCommandLine::Outcome::help ||
        parsed.outcome == ParsedCommandLine::Outcome::version) {
        if (parsed.outcome == ParsedCommandLine::Outcome::help) {
            out << help_text(program);
        } else {
            out << program << ' ' << VERSION << '\n';
        }
        out.flush();
        start.exit_status = 0;
        return start;
    }
    start.exit_status = settle_single_instance(arguments, parsed, program, services, start, err);
    if (start.exit_status) {
        return start;
    }
    if (parsed.outcome == ParsedCommandLine::Outcome::error) {
        err << error_text(program, parsed.error);
        start.exit_status = 2;
        return start;
    }
    start.options = std::move(parsed.options);
    return start;
}

}  // namespace kestrova
