#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "app/startup.h"
#include "tests/support/test_environment.h"

namespace kestrova {
namespace {

using platform::InstanceState;
using std::chrono::milliseconds;
using Args = std::vector<std::string>;

// The operating system as start-up sees it, scripted and recorded.
struct FakeSystem {
    std::filesystem::path folder = "/run/user/test";
    std::string folder_error;
    InstanceState state = InstanceState::first;
    InstanceState after_replace = InstanceState::first;
    // The running instance's record says that it runs a backup.
    bool backing_up = false;
    std::string write_error;
    // How many processes the replacement reports as ended; the pause is expected only when this is
    // not zero.
    int terminated = 1;
    std::vector<platform::TopLevelWindow> windows;

    int claims = 0;
    std::vector<std::string> written;
    std::vector<std::string> commands;  // "show" and "backup-and-shutdown" requests
    std::vector<std::uintptr_t> focused;
    int replace_calls = 0;
    std::vector<milliseconds> pauses;
    // "replace" and "pause", in the order they happened.
    std::vector<std::string> events;

    InstanceServices services() {
        InstanceServices s;
        s.runtime_folder = [this] { return platform::FolderResult{folder, folder_error}; };
        s.claim = [this](const std::filesystem::path& at) {
            EXPECT_EQ(at, folder);
            ++claims;
            return platform::InstanceClaim{state, nullptr, {}};
        };
        s.write_view_versions_request = [this](const std::filesystem::path& at,
                                               std::string_view file) {
            EXPECT_EQ(at, folder);
            written.emplace_back(file);
            return platform::CommandWriteResult{write_error};
        };
        s.write_command = [this](const std::filesystem::path& at, std::string_view command) {
            EXPECT_EQ(at, folder);
            commands.emplace_back(command);
            return platform::CommandWriteResult{write_error};
        };
        s.visible_windows = [this] { return windows; };
        s.restore_and_focus = [this](const platform::TopLevelWindow& window) {
            focused.push_back(window.handle);
        };
        s.replace_running_instance = [this](const std::filesystem::path& at,
                                            platform::InstanceClaim& claim) {
            EXPECT_EQ(at, folder);
            ++replace_calls;
            events.emplace_back("replace");
            if (backing_up) {
                claim.state = InstanceState::another_running;
                claim.holder_backing_up = true;
                return 0;
            }
            claim.state = after_replace;
            return terminated;
        };
        s.pause = [this](milliseconds duration) {
            pauses.push_back(duration);
            events.emplace_back("pause");
        };
        return s;
    }
};

struct LaunchResult {
    EarlyStart start;
    std::string out;
    std::string err;
};

LaunchResult start(FakeSystem& system, const Args& arguments) {
    InstanceServices services = system.services();
    std::ostringstream out;
    std::ostringstream err;
    // The launch runs inside this initialiser, so the texts start empty and are copied from the
    // streams only afterwards, once everything has been written.
    LaunchResult run{start_before_application(arguments, "kestrova", services, out, err), {}, {}};
    run.out = out.str();
    run.err = err.str();
    return run;
}

TEST(StartupInstance, FirstLaunchParsesAndKeepsTheLock) {
    FakeSystem system;
    // The -platform pair is not one of the program's own options, yet it must pass without an
    // error message or an exit status.
    const LaunchResult run = start(system, {"--view-versions", "/x", "-platform", "offscreen"});
    EXPECT_FALSE(run.start.exit_status.has_value());
    EXPECT_EQ(run.start.instance.state, InstanceState::first);
    EXPECT_EQ(run.start.options.view_versions, "/x");
    EXPECT_EQ(system.replace_calls, 0);
    EXPECT_TRUE(system.written.empty());
    EXPECT_TRUE(run.err.empty()) << run.err;
}

TEST(StartupInstance, HelpAndVersionAreAnsweredBeforeAnyInstanceIsTouched) {
    const std::pair<Args, std::string> cases[] = {
        {{"--startup", "--help"}, "Kestrova - Professional Backup Application"},
        {{"--backup-and-shutdown", "--version"}, "kestrova " KESTROVA_EXPECTED_VERSION "\n"},
    };
    for (const auto& [arguments, expected] : cases) {
        for (const auto state : {InstanceState::first, InstanceState::another_running}) {
            SCOPED_TRACE(arguments.back());
            FakeSystem system;
            system.state = state;
            const LaunchResult run = start(system, arguments);
            EXPECT_EQ(run.start.exit_status, 0);
            EXPECT_NE(run.out.find(expected), std::string::npos) << run.out;
            EXPECT_TRUE(run.err.empty()) << run.err;
            EXPECT_EQ(system.claims, 0);
            EXPECT_EQ(system.replace_calls, 0);
        }
    }
}

TEST(StartupInstance, FirstLaunchWithAMissingValueEndsWithStatusTwo) {
    FakeSystem system;
    const LaunchResult run = start(system, {"--view-versions"});
    EXPECT_EQ(run.start.exit_status, 2);
    // Usage errors belong on the error stream; standard output has to stay empty.
    EXPECT_TRUE(run.err.starts_with("usage: kestrova")) << run.err;
    EXPECT_NE(run.err.find("error"), std::string::npos) << run.err;
    EXPECT_TRUE(run.out.empty());
}

TEST(StartupInstance, SecondLaunchHandsTheRequestOverAndFocusesTheFirstMatchingWindow) {
    FakeSystem system;
    system.state = InstanceState::another_running;
    // Another program's window with the name in its title may come first.
    system.windows = {{1, "Terminal"},
                      {2, "kestrova - lower case"},
                      {3, "Kestrova files - Folder"},
                      {4, "Kestrova v1.15.92 - Intelligent Backup Solution"}};
    const LaunchResult run = start(system, {"--view-versions", "/some dir/x.txt"});
    EXPECT_EQ(run.start.exit_status, 0);
    EXPECT_EQ(system.written, Args{"/some dir/x.txt"});
    // Windows 3 and 4 both carry the capitalised name, but just the first of them in list order
    // gets the focus. The lower-case title of window 2 does not match.
    EXPECT_EQ(system.focused, std::vector<std::uintptr_t>{3});
    EXPECT_EQ(system.replace_calls, 0);
}

TEST(StartupInstance, SecondLaunchHandOverEdgeCases) {
    struct Case {
        const char* name;
        Args arguments;
        std::string write_error;
        Args written;
        // Whether the text of write_error has to show up on the error stream.
        bool reason_printed;
    };
    const Case cases[] = {
        {"no window to focus", {"--view-versions", "/x"}, "", {"/x"}, false},
        {"no value: nothing handed over", {"--startup", "--view-versions"}, "", {}, false},
        {"write fails", {"--view-versions", "/x"}, "disk full", {"/x"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSystem system;
        system.state = InstanceState::another_running;
        system.write_error = c.write_error;
        const LaunchResult run = start(system, c.arguments);
        // A second launch that was asked to hand over ends with status 0 even if the write failed
        // or no value was given; it neither starts nor replaces anything.
        EXPECT_EQ(run.start.exit_status, 0);
        EXPECT_EQ(system.written, c.written);
        EXPECT_TRUE(system.focused.empty());
        EXPECT_EQ(system.replace_calls, 0);
        // Comparing the search result with the flag checks both directions: the reason must appear
        // when the write fails and must be absent otherwise.
        EXPECT_EQ(run.err.find("disk full") != std::string::npos, c.reason_printed) << run.err;
    }
}

TEST(StartupInstance, SecondPlainLaunchReplacesTheRunningInstance) {
    struct Case {
        Args arguments;
        int terminated;
        std::vector<milliseconds> pauses;
        std::optional<std::string> view_versions;
    };
    const Case cases[] = {
        {{}, 1, {milliseconds(1000)}, std::nullopt},
        {{"--startup"}, 1, {milliseconds(1000)}, std::nullopt},
        {{"--backup-and-shutdown"}, 1, {milliseconds(1000)}, std::nullopt},
        // The joined form is no hand-over: this launch opens the file itself.
        {{"--view-versions=/x"}, 1, {milliseconds(1000)}, "/x"},
        // Nothing terminated (another program name): no pause.
        {{}, 0, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        FakeSystem system;
        system.state = InstanceState::another_running;
        system.terminated = c.terminated;
        const LaunchResult run = start(system, c.arguments);
        // No exit status means that the launch goes on to become the application.
        EXPECT_FALSE(run.start.exit_status.has_value());
        EXPECT_EQ(system.replace_calls, 1);
        EXPECT_EQ(system.pauses, c.pauses);
        // The pause comes after the lock is taken, never between the
        // terminate and the take-over.
        EXPECT_EQ(system.events.front(), "replace");
        // One replace event plus one event for each expected pause: 1 + 1 = 2 when a process was
        // ended, 1 + 0 = 1 when none was.
        EXPECT_EQ(system.events.size(), 1 + c.pauses.size());
        EXPECT_EQ(run.start.instance.state, InstanceState::first);
        EXPECT_EQ(run.start.options.view_versions, c.view_versions);
        EXPECT_TRUE(system.written.empty());
    }
}

// A plain launch never replaces an instance in the middle of a backup: it
// shows it instead (a --backup-and-shutdown launch says a backup is already
// running; a start-up launch asks nothing of it) and ends.
TEST(StartupInstance, AnInstanceRunningABackupIsShownInsteadOfReplaced) {
    struct Case {
        Args arguments;
        Args commands;
        const char* said;
    };
    const Case cases[] = {
        {{}, {"show"}, "it is shown instead of being replaced"},
        {{"--backup-and-shutdown"}, {"backup-and-shutdown"}, "a backup is already running"},
        {{"--startup"}, {}, "which is kept"},
        {{"--view-versions=/x"}, {"show"}, "it is shown instead of being replaced"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        FakeSystem system;
        system.state = InstanceState::another_running;
        system.backing_up = true;
        system.windows = {{7, "Kestrova v1 - Intelligent Backup Solution"}};
        const LaunchResult run = start(system, c.arguments);
        EXPECT_EQ(run.start.exit_status, 0);
        EXPECT_EQ(system.commands, c.commands);
        EXPECT_EQ(system.focused.size(), c.commands.size());
        EXPECT_TRUE(system.pauses.empty());
        EXPECT_EQ(run.start.instance.lock, nullptr);
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    }
}

TEST(StartupInstance, RunsEvenWhenTheInstanceCannotBeSettled) {
    // The runtime folder is unusable, the lock cannot be checked (at first
    // or while replacing), or the other instance stays: this launch still
    // starts, and says why.
    FakeSystem no_folder;
    no_folder.folder_error = "the runtime folder /tmp/kestrova-0 is not a folder";
    FakeSystem no_lock;
    no_lock.state = InstanceState::unavailable;
    FakeSystem lock_lost;
    lock_lost.state = InstanceState::another_running;
    lock_lost.after_replace = InstanceState::unavailable;
    FakeSystem stays;
    stays.state = InstanceState::another_running;
    stays.after_replace = InstanceState::another_running;
    // The fakes are visited by pointer because a list of values would copy them, and the claims
    // counted in a copy would be lost to the check after the loop.
    for (FakeSystem* system : {&no_folder, &no_lock, &lock_lost, &stays}) {
        const LaunchResult run = start(*system, {"--startup"});
        EXPECT_FALSE(run.start.exit_status.has_value());
        EXPECT_TRUE(run.start.options.startup);
        EXPECT_FALSE(run.err.empty());
    }
    // Without a usable folder there is no place for a lock, so no claim may be tried.
    EXPECT_EQ(no_folder.claims, 0);
}

TEST(StartupInstance, ReplacePauseCanBeShortenedForTrials) {
    const std::pair<const char*, milliseconds> cases[] = {
        {nullptr, milliseconds(1000)}, {"", milliseconds(1000)},   {"50", milliseconds(50)},
        {"0", milliseconds(0)},        {"-5", milliseconds(1000)}, {"soon", milliseconds(1000)},
    };
    for (const auto& [value, expected] : cases) {
        // setenv needs a real string, so the null case stands for a variable that is not set at
        // all, apart from one set to the empty string.
        if (value) {
            ::setenv("KESTROVA_REPLACE_PAUSE_MS", value, 1);
        } else {
            ::unsetenv("KESTROVA_REPLACE_PAUSE_MS");
        }
        // The services are built anew for each value because the variable is read while they are
        // made. "0" is accepted as no pause, while empty, negative and non-numeric text falls back
        // to 1000 ms.
        EXPECT_EQ(system_instance_services().replace_pause, expected) << (value ? value : "unset");
    }
    ::unsetenv("KESTROVA_REPLACE_PAUSE_MS");
}

TEST(StartupMode, FirstApplyingModeWins) {
    struct Case {
        // Filled by position: the file to view, backup and shutdown, then startup. {"X", true,
        // true, {}} therefore asks for three modes at once, and backup and shutdown has to win.
        CommandLineOptions options;
        bool start_minimized;
        StartMode mode;
    };
    const Case cases[] = {
        {{"X", true, true, {}}, false, StartMode::backup_and_shutdown},
        {{"X", false, true, {}}, false, StartMode::view_versions},
        {{std::nullopt, false, true, {}}, false, StartMode::hidden},
        {{std::nullopt, false, false, {}}, false, StartMode::normal},
        // The setting hides only what would otherwise be a normal start.
        {{"X", true, false, {}}, true, StartMode::backup_and_shutdown},
        {{"X", false, false, {}}, true, StartMode::view_versions},
        {{std::nullopt, false, true, {}}, true, StartMode::hidden},
        {{std::nullopt, false, false, {}}, true, StartMode::hidden},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(choose_start_mode(c.options, c.start_minimized), c.mode)
            << "start_minimized " << c.start_minimized;
    }
}

}  // namespace
}  // namespace kestrova
