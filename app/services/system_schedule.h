#pragma once

// The daily backup as a task of the system's scheduler (platform/
// scheduled_task.h): `kestrova-cli run` from the program's own folder at
// the backup time, also while the program is not running. The Settings tab
// writes or removes it on every save; the application's scheduler stands
// down while it exists.

#include <functional>
#include <optional>
#include <string>

namespace kestrova {

// The task as the platform keeps it; tests stand in for it.
struct SystemSchedule {
    // Writes the task for the given local time, replacing one that exists:
    // nothing on success, else the system's description.
    std::function<std::optional<std::string>(int hour, int minute, bool catch_up)> write;
    // Removes the task; a missing one is no failure.
    std::function<std::optional<std::string>()> remove;
    // Whether the task exists.
    std::function<bool()> exists;

    bool complete() const { return write && remove && exists; }
};

// The platform's task for the command-line tool beside the running program.
SystemSchedule system_schedule();

}  // namespace kestrova
