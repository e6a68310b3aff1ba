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

std::string systemd_exec_word(std::string_view word, ExecWord where) {
    std::string quoted = "\"";
    for (const char c : word) {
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
                // The program's own path is not searched for variables.
                quoted += where == ExecWord::argument ? "$$" : "$";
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

bool systemd_refuses_executable(std::string_view path) {
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\'' || c == '\\' || byte < 0x20 || byte == 0x7f) {
            return true;
        }
    }
    return false;
}

std::string backup_service_unit(const ScheduledTask& task) {
    const std::string& program = task.program.native();
    std::string exec = systemd_refuses_executable(program)
                           ? "/usr/bin/env " + systemd_exec_word(program, ExecWord::argument)
                           : systemd_exec_word(program, ExecWord::program);
    for (const std::string& argument : task.arguments) {
        exec += ' ' + systemd_exec_word(argument, ExecWord::argument);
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
