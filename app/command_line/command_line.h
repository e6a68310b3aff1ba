#pragma once

// Kestrova's command line: three long options, the usual long-option
// conventions (a value as the next argument or joined with "=", any
// unambiguous prefix of a long option), -h/--help, --version (spelled out:
// no prefix of it counts, so that every abbreviation of the other options
// keeps its meaning), and every other argument ignored, so that arguments
// meant for Qt never cause an error.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop.h"

namespace kestrova {

inline constexpr std::string_view kCommandLineDescription =
    "Kestrova - Professional Backup Application";

// The two options that other programs start Kestrova with: the shell
// entries, the hand-over of a second launch, an elevated restart.
inline constexpr std::string_view kViewVersionsOption = "--view-versions";
inline constexpr std::string_view kBackupAndShutdownOption = "--backup-and-shutdown";

struct CommandLineOptions {
    // The file given with --view-versions: the argument's bytes as they came,
    // so any file name survives.
    std::optional<std::string> view_versions;
    bool backup_and_shutdown = false;
    bool startup = false;
    std::vector<std::string> ignored;  // every argument not understood
};

struct ParsedCommandLine {
    enum class Outcome { run, help, version, error };
    Outcome outcome = Outcome::run;
    CommandLineOptions options;
    std::string error;  // for Outcome::error
};

// Parses the arguments after the program name.
ParsedCommandLine parse_command_line(const std::vector<std::string>& arguments);

// "usage: ..." with `program` as the program's name, ending in a line end.
std::string usage_line(std::string_view program);

// The help of the option that names the system, with an entry per desktop.
struct CommandLineHelpTexts {
    std::string_view startup;
};

inline constexpr platform::DesktopTexts<CommandLineHelpTexts> kCommandLineHelpTexts{
    .windows = {"Application started from Windows startup (internal use)"},
    .linux_desktop = {"Application started at log-in (internal use)"},
};

// The whole help: usage, description and every option with its help text,
// in the words of `desktop`.
std::string help_text(std::string_view program,
                      platform::Desktop desktop = platform::this_desktop());

// The message printed for a rejected command line: usage, then the error.
std::string error_text(std::string_view program, std::string_view error);

// The arguments that an elevated restart of a running instance hands on:
// its view-versions file and start-up flag with their values intact, and
// every argument that is not ours after a "--", so that none of them is read
// as an option. A backup and shutdown is not handed on: the first instance
// has already begun it, and the new one would back up and shut down again.
std::vector<std::string> elevated_restart_arguments(const CommandLineOptions& options);

// The hand-over test of a second launch, made on the raw arguments: the
// argument after the first one that is exactly "--view-versions" (the
// joined form does not count). `found` says whether the option was there.
struct HandOverRequest {
    bool found = false;
    std::optional<std::string> file;
};
HandOverRequest find_hand_over_request(const std::vector<std::string>& arguments);

}  // namespace kestrova
