#pragma once

// Shutting the computer down: the system's shutdown command, run as a child
// process whose exit status tells whether the system took the request.
// KESTROVA_SHUTDOWN_COMMAND replaces the command (split at spaces, run
// without a shell), so that a trial never powers the machine off.

#include <optional>
#include <string>
#include <vector>

namespace kestrova::platform {

struct ShutdownCommand {
    std::string program;
    std::vector<std::string> arguments;

    bool operator==(const ShutdownCommand&) const = default;
};

// The system's own command: "shutdown /s /t 0" on Windows, "systemctl
// poweroff" elsewhere.
ShutdownCommand system_shutdown_command();

// The command to run: KESTROVA_SHUTDOWN_COMMAND when it names a program,
// else the system's.
ShutdownCommand shutdown_command();

// Runs `command` and waits for it to end. Nothing when it ended with status
// 0; otherwise why not (it could not start, or its exit status).
std::optional<std::string> run_shutdown_command(const ShutdownCommand& command);

}  // namespace kestrova::platform
