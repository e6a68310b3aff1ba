// The daily backup as a systemd user timer: the two unit files and the
// "enabled" link below $XDG_CONFIG_HOME/systemd/user, and a word to the
// user's service manager when one is running. The files are written whole
// (platform/posix/replace_file.h), so a manager reading them never finds
// half a unit.

#include <unistd.h>

#include <array>
#include <cerrno>
#include <string_view>

#include "platform/posix/replace_file.h"
#include "platform/posix/systemd_units.h"
#include "platform/scheduled_task.h"
#include "platform/standard_folders.h"

namespace kestrova::platform {
namespace {

namespace fs = std::filesystem;

constexpr const char* kService = "kestrova-backup.service";
constexpr const char* kTimer = "kestrova-backup.timer";
constexpr const char* kSystemctl = "systemctl";

fs::path unit_folder() {
    return config_folder() / "systemd" / "user";
}

fs::path service_file() {
    return unit_folder() / kService;
}

fs::path timer_file() {
    return unit_folder() / kTimer;
}

fs::path wants_link() {
    return unit_folder() / "timers.target.wants" / kTimer;
}

bool is_present(const fs::path& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

// The states `systemctl --user is-system-running` names for a manager that
// answers; without one it says "offline" (or cannot reach the bus at all).
bool user_manager_answers(const SchedulerTool& tool) {
    const CaptureResult answer = tool(kSystemctl, {"--user", "is-system-running"});
    if (answer.status != CaptureResult::Status::exited) {
        return false;
    }
    const std::string_view state =
        std::string_view(answer.output).substr(0, answer.output.find_first_of("\r\n"));
    constexpr std::array<std::string_view, 6> kAnswering = {
        "initializing", "starting", "running", "degraded", "maintenance", "stopping"};
    for (const std::string_view answering : kAnswering) {
        if (state == answering) {
            return true;
        }
    }
    return false;
}

// Tells the manager one thing; nothing when it did it, else why not.
std::optional<std::string> tell_manager(const SchedulerTool& tool,
                                        const std::vector<std::string>& arguments) {
    std::vector<std::string> command = {"--user"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::string said = "systemctl --user";
    for (const std::string& argument : arguments) {
        said += ' ' + argument;
    }
    return tool_failure(said, tool(kSystemctl, command));
}

std::optional<std::string> remove_file(const fs::path& file) {
    if (::unlink(file.c_str()) == 0 || errno == ENOENT || errno == ENOTDIR) {
        return std::nullopt;
    }
    return posix::describe_error(errno, file);
}

// The link that `systemctl --user enable` makes: the full path of the timer.
std::optional<std::string> link_as_enabled() {
    const fs::path link = wants_link();
    std::error_code error;
    fs::create_directories(link.parent_path(), error);
    if (error) {
        return error.message() + ": " + link.parent_path().native();
    }
    if (auto failure = remove_file(link)) {
        return failure;
    }
    fs::create_symlink(timer_file(), link, error);
    if (error) {
        return error.message() + ": " + link.native();
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> write_scheduled_task(const ScheduledTask& task,
                                                const SchedulerTool& tool) {
    std::error_code error;
    if (!fs::is_regular_file(task.program, error)) {
        return "The program to start is missing: " + task.program.native();
    }
    fs::create_directories(unit_folder(), error);
    if (error) {
        return error.message() + ": " + unit_folder().native();
    }
    // The service first: a timer is never there without what it starts.
    if (auto failure =
            posix::replace_file(service_file(), posix::backup_service_unit(task), 0644)) {
        return failure;
    }
    if (auto failure = posix::replace_file(timer_file(), posix::backup_timer_unit(task), 0644)) {
        return failure;
    }
    if (auto failure = link_as_enabled()) {
        return failure;
    }
    if (!user_manager_answers(tool)) {
        return std::nullopt;
    }
    if (auto failure = tell_manager(tool, {"daemon-reload"})) {
        return failure;
    }
    // Started, or started again with the new time.
    return tell_manager(tool, {"restart", kTimer});
}

std::optional<std::string> remove_scheduled_task(const SchedulerTool& tool) {
    if (!is_present(wants_link()) && !is_present(timer_file()) && !is_present(service_file())) {
        return std::nullopt;
    }
    const bool answers = user_manager_answers(tool);
    if (answers) {
        // A timer that cannot be stopped still goes with its files.
        tell_manager(tool, {"stop", kTimer});
    }
    for (const fs::path& file : {wants_link(), timer_file(), service_file()}) {
        if (auto failure = remove_file(file)) {
            return failure;
        }
    }
    if (answers) {
        return tell_manager(tool, {"daemon-reload"});
    }
    return std::nullopt;
}

bool scheduled_task_exists(const SchedulerTool& /*tool*/) {
    // A timer without its link is not enabled, and never starts.
    return is_present(timer_file()) && is_present(wants_link());
}

}  // namespace kestrova::platform
