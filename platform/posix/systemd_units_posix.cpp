#include <cstdio>

#include "platform/posix/systemd_units.h"

namespace kestrova::platform::posix {
namespace {

// "02:00", the time of day as the texts show it.
std::string time_of_day(const ScheduledTask& task) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d", task.hour, task.minute);
    return text;
}

}  // namespace

std::string systemd_exec_argument(std::string_view argument) {
    std::string quoted = "\"";
    for (const char c : argument) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '\\':
                quoted += "\\\\";
                break;
            case '"':
                quoted += "\\\"";
                break;
            case '%':
                quoted += "%%";
                break;
            case '$':
                quoted += "$$";
                break;
            default:
                if (byte < 0x20 || byte >= 0x7f) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
                    quoted += escaped;
                } else {
                    quoted += c;
                }
        }
    }
    quoted += '"';
    return quoted;
}

std::string backup_service_unit(const ScheduledTask& task) {
    std::string exec = systemd_exec_argument(task.program.native());
    for (const std::string& argument : task.arguments) {
        exec += ' ' + systemd_exec_argument(argument);
    }
    return "[Unit]\n"
           "Description=Kestrova's daily backup, also while Kestrova is not running\n"
           "\n"
           "[Service]\n"
           "Type=oneshot\n"
           "ExecStart=" +
           exec + "\n";
}

std::string backup_timer_unit(const ScheduledTask& task) {
    const std::string time = time_of_day(task);
    return "[Unit]\n"
           "Description=Kestrova's daily backup at " +
           time +
           "\n"
           "\n"
           "[Timer]\n"
           "OnCalendar=*-*-* " +
           time +
           ":00\n"
           // A run missed while the computer was off follows at its next
           // start only when the user asked for missed backups.
           "Persistent=" +
           (task.catch_up ? "true" : "false") +
           "\n"
           "\n"
           "[Install]\n"
           "WantedBy=timers.target\n";
}

}  // namespace kestrova::platform::posix
