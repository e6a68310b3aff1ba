#include "app/command_line/command_line.h"

#include <algorithm>
#include <array>

namespace kestrova {
namespace {

enum class OptionId { help, view_versions, backup_and_shutdown, startup, version };

struct LongOption {
    OptionId id;
    std::string_view name;  // without the leading "--"
    std::string_view value_name;
    std::string_view help;     // empty: the desktop's (kCommandLineHelpTexts)
    bool takes_prefix = true;  // an unambiguous prefix names it
};

constexpr std::array<LongOption, 5> kOptions{{
    {OptionId::help, "help", "", "Show this help message and exit"},
    {OptionId::view_versions, kViewVersionsOption.substr(2), "FILE",
     "Open file version history directly"},
    {OptionId::backup_and_shutdown, kBackupAndShutdownOption.substr(2), "",
     "Run backup and shutdown computer"},
    {OptionId::startup, "startup", "", ""},
    {OptionId::version, "version", "", "Show the program's version and exit", false},
}};

// The option `name` names exactly or as an unambiguous prefix.
const LongOption* find_option(std::string_view name) {
    const LongOption* found = nullptr;
    int matches = 0;
    for (const auto& option : kOptions) {
        if (option.name == name) {
            return &option;
        }
        if (option.takes_prefix && !name.empty() && option.name.starts_with(name)) {
            found = &option;
            ++matches;
        }
    }
    return matches == 1 ? found : nullptr;
}

std::string option_label(const LongOption& option) {
    std::string label =
        option.id == OptionId::help ? "-h, --help" : "--" + std::string(option.name);
    if (!option.value_name.empty()) {
        label += " " + std::string(option.value_name);
    }
    return label;
}

}  // namespace

ParsedCommandLine parse_command_line(const std::vector<std::string>& arguments) {
    ParsedCommandLine parsed;
    CommandLineOptions& options = parsed.options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "-h") {
            parsed.outcome = ParsedCommandLine::Outcome::help;
            return parsed;
        }
        if (argument == "--") {
            // The conventional end of options: what follows is not ours.
            options.ignored.insert(options.ignored.end(), arguments.begin() + i + 1,
                                   arguments.end());
            break;
        }
        if (!argument.starts_with("--")) {
            options.ignored.push_back(argument);
            continue;
        }
        const std::string_view body = std::string_view(argument).substr(2);
        const std::size_t equals = body.find('=');
        const LongOption* option = find_option(body.substr(0, equals));
        const bool joined = equals != std::string_view::npos;
        // A flag given a value is not one of ours either.
        if (option == nullptr || (joined && option->value_name.empty())) {
            options.ignored.push_back(argument);
            continue;
        }
        switch (option->id) {
            case OptionId::help:
                parsed.outcome = ParsedCommandLine::Outcome::help;
                return parsed;
            case OptionId::version:
                parsed.outcome = ParsedCommandLine::Outcome::version;
                return parsed;
            case OptionId::view_versions:
                if (joined) {
                    options.view_versions = std::string(body.substr(equals + 1));
                } else if (i + 1 < arguments.size()) {
                    options.view_versions = arguments[++i];
                } else {
                    parsed.outcome = ParsedCommandLine::Outcome::error;
                    parsed.error = "option --view-versions needs a value (FILE)";
                    return parsed;
                }
                break;
            case OptionId::backup_and_shutdown:
                options.backup_and_shutdown = true;
                break;
            case OptionId::startup:
                options.startup = true;
                break;
        }
    }
    return parsed;
}

std::vector<std::string> elevated_restart_arguments(const CommandLineOptions& options) {
    std::vector<std::string> arguments;
    if (options.view_versions) {
        arguments.insert(arguments.end(),
                         {std::string(kViewVersionsOption), *options.view_versions});
    }
    if (options.startup) {
        arguments.emplace_back("--startup");
    }
    if (!options.ignored.empty()) {
        arguments.emplace_back("--");
        arguments.insert(arguments.end(), options.ignored.begin(), options.ignored.end());
    }
    return arguments;
}

std::string usage_line(std::string_view program) {
    std::string line = "usage: " + std::string(program) + " [-h]";
    for (const auto& option : kOptions) {
        if (option.id != OptionId::help) {
            line += " [" + option_label(option) + "]";
        }
    }
    return line + "\n";
}

std::string help_text(std::string_view program, platform::Desktop desktop) {
    std::size_t width = 0;
    for (const auto& option : kOptions) {
        width = std::max(width, option_label(option).size());
    }
    std::string text =
        usage_line(program) + "\n" + std::string(kCommandLineDescription) + "\n\noptions:\n";
    for (const auto& option : kOptions) {
        std::string label = option_label(option);
        label.resize(width + 2, ' ');
        const std::string_view help =
            option.id == OptionId::startup ? kCommandLineHelpTexts[desktop].startup : option.help;
        text += "  " + label + std::string(help) + "\n";
    }
    return text;
}

std::string error_text(std::string_view program, std::string_view error) {
    return usage_line(program) + std::string(program) + ": error: " + std::string(error) + "\n";
}

HandOverRequest find_hand_over_request(const std::vector<std::string>& arguments) {
    const auto option = std::find(arguments.begin(), arguments.end(), kViewVersionsOption);
    if (option == arguments.end()) {
        return {};
    }
    if (option + 1 == arguments.end()) {
        return {true, std::nullopt};
    }
    return {true, *(option + 1)};
}

}  // namespace kestrova
