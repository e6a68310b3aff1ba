/*
 * Chooses the shutdown command and runs it as a child process. shutdown_command takes the
 * replacement from the environment or falls back to the system's own, and run_shutdown_command
 * discards the child's output and turns its exit status into nothing or an error text.
 */
#include "platform/shutdown.h"

#include <chrono>
#include <memory>
#include <sstream>

#include "platform/child_process.h"
#include "platform/standard_folders.h"

namespace kestrova::platform {

ShutdownCommand shutdown_command() {
    // UTF-8 on Windows, so a program path beyond the ANSI code page works.
    const std::optional<std::string> replacement = environment_value("KESTROVA_SHUTDOWN_COMMAND");
    if (!replacement) {
        return system_shutdown_command();
    }
    std::vector<std::string> words;
    std::istringstream line(*replacement);
    // Repeated spaces yield empty words, which are dropped: "echo  a b" gives program "echo" with
    // arguments "a" and "b". Quotes have no special meaning here.
    for (std::string word; std::getline(line, word, ' ');) {
        if (!word.empty()) {
            words.push_back(word);
        }
    }
    // A value of spaces alone names no program, and words.front() below needs one.
    if (words.empty()) {
        return system_shutdown_command();
    }
    ShutdownCommand command{words.front(), {}};
    command.arguments.assign(words.begin() + 1, words.end());
    return command;
}

std::optional<std::string> run_shutdown_command(const ShutdownCommand& command) {
    std::string error;
    const std::unique_ptr<ChildProcess> child =
        ChildProcess::start(command.program, command.arguments, ChildOutput::discard, error);
    if (!child) {
        return "cannot start " + command.program + ": " + error;
    }
    // The command returns as soon as the system has taken the request.
    std::optional<int> status;
    // An empty status means no exit was seen within the second, so the wait repeats, with no
    // overall limit.
    while (!status) {
        status = child->wait_for_exit(std::chrono::seconds(1));
    }
    if (*status != 0) {
        return command.program + " ended with status " + std::to_string(*status);
    }
    return std::nullopt;
}

}  // namespace kestrova::platform
