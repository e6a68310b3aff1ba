#pragma once

// The texts of the daily backup's systemd user units (platform/
// scheduled_task.h). Built only on POSIX.

#include <string>
#include <string_view>

#include "platform/scheduled_task.h"

namespace kestrova::platform::posix {

// One argument of a unit's Exec line, in double quotes, so that systemd
// reads back exactly these bytes: a backslash and a quote escaped, "%" and
// "$" doubled (systemd's specifiers and variables), and every control or
// non-ASCII byte as "\xNN", which also carries a name that is not UTF-8.
std::string systemd_exec_argument(std::string_view argument);

// The service that runs the task's program once.
std::string backup_service_unit(const ScheduledTask& task);

// The timer that starts the service at the task's time every day, wanted by
// timers.target.
std::string backup_timer_unit(const ScheduledTask& task);

}  // namespace kestrova::platform::posix
