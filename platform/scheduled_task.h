#pragma once

// The daily backup as a task of the system's own scheduler, so that it runs
// while the program is not running: the command-line tool beside the
// program, started with "run" at the chosen time of every day.
//
// Here it is a systemd user service and timer, "kestrova-backup.service" and
// "kestrova-backup.timer" in $XDG_CONFIG_HOME/systemd/user, with the link in
// timers.target.wants that `systemctl --user enable` makes. A user manager
// that answers is told of each change (the files are read again, the timer
// started or stopped); without one, the timer starts with the next session's
// manager. On Windows it is the Task Scheduler task "Kestrova Scheduled
// Backup" of the current user, registered from a task definition through
// schtasks.exe. The system's own state is the only record.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/child_process.h"

namespace kestrova::platform {

struct ScheduledTask {
    // The program to start, a full path, and its arguments.
    std::filesystem::path program;
    std::vector<std::string> arguments;
    // The local time of day.
    int hour = 0;
    int minute = 0;
    // A day whose time passed while the computer was off or asleep has its
    // run as soon as the scheduler can start it.
    bool catch_up = false;
};

// Runs one of the scheduler's tools (systemctl, schtasks.exe) without a
// shell and answers how it ended; tests stand in for it.
using SchedulerTool = std::function<CaptureResult(const std::string& program,
                                                  const std::vector<std::string>& arguments)>;

// The tools run for real, each given at most half a minute.
SchedulerTool system_scheduler_tool();

// Nothing for a tool run that ended with 0, else a sentence that names
// `command` and says how it ended.
std::optional<std::string> tool_failure(const std::string& command, const CaptureResult& result);

// The command-line tool in the folder of `executable` (the program's own),
// with the same file-name extension: "kestrova-cli" here,
// "kestrova-cli.exe" on Windows.
std::filesystem::path command_line_tool_beside(const std::filesystem::path& executable);

// Writes the task, replacing one that exists, and tells the scheduler. A
// program that does not exist is refused. Nothing on success, else the
// reason.
std::optional<std::string> write_scheduled_task(const ScheduledTask& task,
                                                const SchedulerTool& tool);

// Removes the task; no task is no failure. Nothing on success, else the
// reason.
std::optional<std::string> remove_scheduled_task(const SchedulerTool& tool);

// True while the task exists.
bool scheduled_task_exists(const SchedulerTool& tool);

}  // namespace kestrova::platform
