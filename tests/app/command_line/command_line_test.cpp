#include "app/command_line/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace kestrova {
namespace {

using Outcome = ParsedCommandLine::Outcome;
using Args = std::vector<std::string>;

struct ParseCase {
    const char* name;
    Args arguments;
    Outcome outcome;
    std::optional<std::string> view_versions;
    bool backup_and_shutdown;
    bool startup;
};

TEST(CommandLine, ParsesOptionsByTheLongOptionConventions) {
    const std::string odd_bytes("/data/caf\xe9 \xff.txt");
    // clang-format off
    const ParseCase cases[] = {
        {"nothing", {}, Outcome::run, std::nullopt, false, false},
        {"separate value", {"--view-versions", "/some dir/x.txt"}, Outcome::run, "/some dir/x.txt", false, false},
        {"joined value keeps later '='", {"--view-versions=/a=b.txt"}, Outcome::run, "/a=b.txt", false, false},
        {"joined empty value", {"--view-versions="}, Outcome::run, "", false, false},
        {"prefix with separate value", {"--view", "/x"}, Outcome::run, "/x", false, false},
        {"prefix with joined value", {"--v=/x"}, Outcome::run, "/x", false, false},
        {"value that looks like an option", {"--view-versions", "--startup"}, Outcome::run, "--startup", false, false},
        {"raw bytes kept", {"--view-versions", odd_bytes}, Outcome::run, odd_bytes, false, false},
        {"last value wins", {"--view-versions", "/a", "--view-versions=/b"}, Outcome::run, "/b", false, false},
        {"flags and prefixes", {"--backup-and-shutdown", "--start"}, Outcome::run, std::nullopt, true, true},
        {"shortest prefixes", {"--b", "--s"}, Outcome::run, std::nullopt, true, true},
        {"Qt's arguments and strays ignored",
         {"-platform", "offscreen", "-reverse", "stray", "--unknown", "--startup=yes", "-x"},
         Outcome::run, std::nullopt, false, false},
        {"both modes", {"--backup-and-shutdown", "--view-versions", "X"}, Outcome::run, "X", true, false},
        {"after -- nothing is ours", {"--", "--startup"}, Outcome::run, std::nullopt, false, false},
        {"-h", {"--startup", "-h"}, Outcome::help, std::nullopt, false, false},
        {"--help", {"--help", "--view-versions"}, Outcome::help, std::nullopt, false, false},
        {"help prefix", {"--he"}, Outcome::help, std::nullopt, false, false},
        {"--version", {"--startup", "--version", "--help"}, Outcome::version, std::nullopt, false, false},
        {"no prefix of --version", {"--vers", "--ve"}, Outcome::run, std::nullopt, false, false},
        {"--v stays --view-versions", {"--v", "/x"}, Outcome::run, "/x", false, false},
        {"missing value", {"--startup", "--view-versions"}, Outcome::error, std::nullopt, false, false},
        {"missing value, prefix", {"--view"}, Outcome::error, std::nullopt, false, false},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ParsedCommandLine parsed = parse_command_line(c.arguments);
        EXPECT_EQ(parsed.outcome, c.outcome);
        if (c.outcome != Outcome::run) {
            EXPECT_EQ(parsed.error.empty(), c.outcome != Outcome::error);
            continue;
        }
        EXPECT_EQ(parsed.options.view_versions, c.view_versions);
        EXPECT_EQ(parsed.options.backup_and_shutdown, c.backup_and_shutdown);
        EXPECT_EQ(parsed.options.startup, c.startup);
    }
}

TEST(CommandLine, HelpNamesEveryOptionWithItsText) {
    // The start-up option's help speaks of the desktop: the product's own
    // words on Windows, logging in elsewhere; the build's by default.
    const std::pair<platform::Desktop, const char*> startup_help[] = {
        {platform::Desktop::windows, "Application started from Windows startup (internal use)"},
        {platform::Desktop::linux_desktop, "Application started at log-in (internal use)"},
    };
    for (const auto& [desktop, startup] : startup_help) {
        SCOPED_TRACE(startup);
        const std::string help = help_text("kestrova", desktop);
        EXPECT_TRUE(
            help.starts_with("usage: kestrova [-h] [--view-versions FILE] "
                             "[--backup-and-shutdown] [--startup] [--version]\n"))
            << help;
        for (const char* text :
             {"Kestrova - Professional Backup Application", "Open file version history directly",
              "Run backup and shutdown computer", startup, "-h, --help", "--version"}) {
            EXPECT_NE(help.find(text), std::string::npos) << text;
        }
        EXPECT_EQ(help.find("Windows") == std::string::npos, desktop != platform::Desktop::windows);
    }
    EXPECT_EQ(help_text("kestrova"), help_text("kestrova", platform::this_desktop()));
    const std::string error = error_text("kestrova", parse_command_line({"--view-versions"}).error);
    EXPECT_TRUE(error.starts_with(usage_line("kestrova"))) << error;
    EXPECT_NE(error.find("--view-versions"), std::string::npos) << error;
}

TEST(CommandLine, HandOverTakesOnlyTheSeparateForm) {
    struct Case {
        Args arguments;
        bool found;
        std::optional<std::string> file;
    };
    const Case cases[] = {
        {{"--view-versions", "/some dir/x.txt"}, true, "/some dir/x.txt"},
        {{"--startup", "--view-versions", "/a", "--view-versions", "/b"}, true, "/a"},
        {{"--view-versions"}, true, std::nullopt},
        {{"--view-versions=/x"}, false, std::nullopt},
        {{"--view", "/x"}, false, std::nullopt},
        {{"--backup-and-shutdown"}, false, std::nullopt},
    };
    for (const auto& c : cases) {
        const HandOverRequest request = find_hand_over_request(c.arguments);
        EXPECT_EQ(request.found, c.found) << ::testing::PrintToString(c.arguments);
        EXPECT_EQ(request.file, c.file) << ::testing::PrintToString(c.arguments);
    }
}

TEST(CommandLine, ElevatedRestartKeepsEveryArgumentButTheBackupAndShutdown) {
    const std::pair<Args, Args> cases[] = {
        {{}, {}},
        {{"--backup-and-shutdown"}, {}},
        {{"--backup"}, {}},
        {{"--view-versions", "/home/u/my file.txt", "--backup-and-shutdown"},
         {"--view-versions", "/home/u/my file.txt"}},
        // A file named like an option is still the file.
        {{"--view-versions", "--backup-and-shutdown"},
         {"--view-versions", "--backup-and-shutdown"}},
        {{"--view-versions=/a \"b\"", "--startup"}, {"--view-versions", "/a \"b\"", "--startup"}},
        // What is not ours goes after "--", so the new instance reads none of
        // it as an option.
        {{"-platform", "offscreen", "--", "--startup"},
         {"--", "-platform", "offscreen", "--startup"}},
    };
    for (const auto& [arguments, expected] : cases) {
        const ParsedCommandLine parsed = parse_command_line(arguments);
        ASSERT_EQ(parsed.outcome, Outcome::run) << ::testing::PrintToString(arguments);
        EXPECT_EQ(elevated_restart_arguments(parsed.options), expected)
            << ::testing::PrintToString(arguments);
    }
}

}  // namespace
}  // namespace kestrova
