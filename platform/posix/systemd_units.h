#pragma once

// The texts of the daily backup's systemd user units (platform/
// scheduled_task.h). Built only on POSIX.

#include <string>
#include <string_view>

#include "platform/scheduled_task.h"

namespace kestrova::platform::posix {

// Where a word of a unit's Exec line stands: the program itself, or one of
// its arguments, where "$" starts one of systemd's variables.
enum class ExecWord { program, argument };

// One word of a unit's Exec line, in double quotes, so that systemd reads
// back exactly these bytes: a backslash and a quote escaped, "%" doubled
// (systemd's specifiers), in an argument "$" doubled too, and every control
// or non-ASCII byte as "\xNN", which also carries a name that is not UTF-8.
std::string systemd_exec_word(std::string_view word, ExecWord where);

// True for a program path that systemd refuses as a unit's executable
// however it is quoted: one that holds a quote, an apostrophe, a
// backslash or a control character. Such a program is started through
// /usr/bin/env, which takes any path as its argument.
bool systemd_refuses_executable(std::string_view path);

// The service that runs the task's program once.
std::string backup_service_unit(const ScheduledTask& task);

// The timer that starts the service at the task's time every day, wanted by
// timers.target.
std::string backup_timer_unit(const ScheduledTask& task);

}  // namespace kestrova::platform::posix
