// kestrova-context-menu ACTION: installs, removes or reports the file entry
// "View All Versions (Kestrova)" from a terminal or a package's scripts.
//
//   install, uninstall   the operation's message (a failure's on standard
//                        error); status 0 on success, 1 on failure
//   status               whether the entry is installed; status 0
//   anything else        the usage and the error on standard error; status 2
//   -h, --help           the help; status 0
//   --version            the program's name and version; status 0

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "shell/context_menu_installer.h"

namespace {

// Turns one command-line action into a call of the installer's free functions, and its outcome
// into text and an exit status. `main` reads the whole line, then checks that it holds exactly one
// action, and only then looks at the name, so a line with a mistake changes nothing on the system.
// Mistakes end in `bad_usage`, the results of install and uninstall in `report`.
constexpr const char* kDescription = "Install/uninstall Kestrova context menu";
constexpr const char* kActionHelp = "Action to perform";
constexpr const char* kChoices = "{install,uninstall,status}";
constexpr const char* kChoiceList = "install, uninstall or status";
constexpr const char* kInstalled = "Context menu is installed";
constexpr const char* kNotInstalled = "Context menu is NOT installed";

constexpr int kSucceeded = 0;
constexpr int kFailed = 1;
constexpr int kBadUsage = 2;

std::string usage_line(const std::string& program) {
    return "usage: " + program + " [-h] " + kChoices + "\n";
}

std::string help_text(const std::string& program) {
    return usage_line(program) + "\n" + kDescription +
           "\n\npositional arguments:\n"
           "  " +
           kChoices + "\n              " + kActionHelp +
           "\n\noptions:\n"
           "  -h, --help  Show this help message and exit\n"
           "  --version   Show the program's version and exit\n";
}

// The list of choices follows every error, so `error` comes without a full stop.
int bad_usage(const std::string& program, const std::string& error) {
    std::cerr << usage_line(program) << program << ": error: " << error << " (choose "
              << kChoiceList << ")\n";
    return kBadUsage;
}

int report(const kestrova::ShellResult& result) {
    (result.success ? std::cout : std::cerr) << result.message.toStdString() << "\n";
    return result.success ? kSucceeded : kFailed;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string program = argc > 0 && argv[0] != nullptr && *argv[0] != '\0'
                                    ? std::filesystem::path(argv[0]).filename().string()
                                    : std::string("kestrova-context-menu");
    std::vector<std::string> actions;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "-h" || argument == "--help") {
            std::cout << help_text(program);
            return kSucceeded;
        }
        if (argument == "--version") {
            std::cout << program << " " << KESTROVA_PROJECT_VERSION << "\n";
            return kSucceeded;
        }
        if (argument.size() > 1 && argument.front() == '-') {
            return bad_usage(program, "unknown option '" + argument + "'");
        }
        actions.push_back(argument);
    }
    if (actions.empty()) {
        return bad_usage(program, "the action is missing");
    }
    if (actions.size() > 1) {
        return bad_usage(program, "one action only, not also '" + actions[1] + "'");
    }

    const std::string& action = actions.front();
    if (action == "install") {
        return report(kestrova::install_context_menu());
    }
    if (action == "uninstall") {
        return report(kestrova::uninstall_context_menu());
    }
    if (action == "status") {
        std::cout << (kestrova::is_context_menu_installed() ? kInstalled : kNotInstalled) << "\n";
        return kSucceeded;
    }
    return bad_usage(program, "unknown action '" + action + "'");
}
