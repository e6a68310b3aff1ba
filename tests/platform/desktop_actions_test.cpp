#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/open_file.h"
#include "platform/shutdown.h"
#include "tests/support/eventually.h"
#include "tests/support/test_environment.h"

namespace kestrova::platform {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable for one test and puts the old value back.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        if (value == nullptr) {
            ::unsetenv(name);
        } else {
            ::setenv(name, value, 1);
        }
    }
    ~ScopedEnvironment() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(ShutdownCommandTest, TheVariableReplacesTheSystemsCommandSplitAtSpaces) {
    struct Case {
        const char* variable;  // nullptr: unset
        ShutdownCommand expected;
    };
    const Case cases[] = {
        {nullptr, system_shutdown_command()},
        {"", system_shutdown_command()},
        {"   ", system_shutdown_command()},
        {"true", {"true", {}}},
        {" /bin/echo  a  \"b c\" ", {"/bin/echo", {"a", "\"b", "c\""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variable == nullptr ? "(unset)" : c.variable);
        const ScopedEnvironment variable("KESTROVA_SHUTDOWN_COMMAND", c.variable);
        EXPECT_EQ(shutdown_command(), c.expected);
    }
    EXPECT_EQ(system_shutdown_command(), (ShutdownCommand{"systemctl", {"poweroff"}}));
}

TEST(ShutdownCommandTest, RunningReportsTheExitStatusOrWhyItCouldNotStart) {
    EXPECT_EQ(run_shutdown_command({"true", {}}), std::nullopt);
    EXPECT_EQ(run_shutdown_command({"sh", {"-c", "exit 3"}}), "sh ended with status 3");
    const auto missing = run_shutdown_command({"kestrova-no-such-tool", {}});
    ASSERT_TRUE(missing.has_value());
    EXPECT_EQ(missing->rfind("cannot start kestrova-no-such-tool: ", 0), 0u) << *missing;
}

TEST(OpenFileTest, HandsTheFileToXdgOpenWithoutAShell) {
    const fs::path tools = test::make_scratch_dir("tools");
    const fs::path record = tools / "opened.txt";
    test::write_file(tools / "xdg-open", "#!/bin/sh\nprintf '%s' \"$1\" > \"" + record.string() +
                                             ".part\" && mv \"" + record.string() + ".part\" \"" +
                                             record.string() + "\"\n");
    ::chmod((tools / "xdg-open").c_str(), 0755);
    const ScopedEnvironment path("PATH", (tools.string() + ":/usr/bin:/bin").c_str());

    const fs::path file = test::make_scratch_dir("logs") / "a log; $HOME.log";
    test::write_file(file, "x");
    EXPECT_EQ(open_with_default_application(file), std::nullopt);
    ASSERT_TRUE(test::eventually([&] { return fs::exists(record); }));
    EXPECT_EQ(test::read_file(record), file.string());
}

TEST(OpenFileTest, SaysWhyWhenNoOpenerCanStart) {
    const ScopedEnvironment path("PATH", test::make_scratch_dir("empty-path").c_str());
    const auto error = open_with_default_application("/tmp/x.log");
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->rfind("cannot start xdg-open: ", 0), 0u) << *error;
}

}  // namespace
}  // namespace kestrova::platform
