// The daily backup as a systemd user timer, in a configuration folder of
// the test's own, with a stand-in for systemctl: no test talks to a real
// service manager.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/posix/systemd_units.h"
#include "platform/scheduled_task.h"
#include "platform/standard_folders.h"
#include "tests/support/test_environment.h"

namespace kestrova::platform {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

fs::path unit_folder() {
    return config_folder() / "systemd" / "user";
}

// systemctl as the test wants it to answer, recording every call.
struct FakeSystemctl {
    // What `is-system-running` says: "offline" when no manager runs.
    std::string state = "offline\n";
    int failing_exit_code = 0;  // for every other call, when not 0
    std::vector<std::string> calls;

    SchedulerTool tool() {
        return [this](const std::string& program, const std::vector<std::string>& arguments) {
            std::string call = program;
            for (const std::string& argument : arguments) {
                call += ' ' + argument;
            }
            calls.push_back(call);
            CaptureResult result;
            result.status = CaptureResult::Status::exited;
            if (arguments.size() == 2 && arguments[1] == "is-system-running") {
                result.output = state;
                result.exit_code = state == "running\n" ? 0 : 1;
            } else {
                result.exit_code = failing_exit_code;
            }
            return result;
        };
    }
};

class ScheduledTaskTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::remove_all(unit_folder());
        program_ = test::make_scratch_dir("scheduled-task") / "bin dir" / "kestrova-cli";
        test::write_file(program_, "#!/bin/sh\n");
    }

    ScheduledTask task(int hour, int minute, bool catch_up = false) const {
        return {program_, {"run"}, hour, minute, catch_up};
    }

    fs::path program_;
    FakeSystemctl systemctl_;
};

TEST_F(ScheduledTaskTest, TheTimerRunsTheToolAtTheTimeAndIsEnabledByItsLink) {
    ASSERT_EQ(write_scheduled_task(task(7, 5), systemctl_.tool()), std::nullopt);

    EXPECT_EQ(test::read_file(unit_folder() / "kestrova-backup.service"),
              "[Unit]\n"
              "Description=Kestrova's daily backup, also while Kestrova is not running\n"
              "\n"
              "[Service]\n"
              "Type=oneshot\n"
              "ExecStart=\"" +
                  program_.native() + "\" \"run\"\n");
    EXPECT_EQ(test::read_file(unit_folder() / "kestrova-backup.timer"),
              "[Unit]\n"
              "Description=Kestrova's daily backup at 07:05\n"
              "\n"
              "[Timer]\n"
              "OnCalendar=*-*-* 07:05:00\n"
              "Persistent=false\n"
              "\n"
              "[Install]\n"
              "WantedBy=timers.target\n");
    // As `systemctl --user enable` links it: the timer's full path.
    const fs::path link = unit_folder() / "timers.target.wants" / "kestrova-backup.timer";
    ASSERT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), unit_folder() / "kestrova-backup.timer");
    EXPECT_TRUE(scheduled_task_exists(systemctl_.tool()));
    // No manager answered, so none was told anything.
    EXPECT_THAT(systemctl_.calls, ElementsAre("systemctl --user is-system-running"));

    // A new time replaces the old one; missed days follow when asked for.
    ASSERT_EQ(write_scheduled_task(task(23, 30, true), systemctl_.tool()), std::nullopt);
    const std::string timer = test::read_file(unit_folder() / "kestrova-backup.timer");
    EXPECT_THAT(timer, HasSubstr("OnCalendar=*-*-* 23:30:00\nPersistent=true\n"));
    EXPECT_EQ(fs::read_symlink(link), unit_folder() / "kestrova-backup.timer");
}

TEST_F(ScheduledTaskTest, RemovingTakesTheLinkAndBothUnitsAndNothingIsNoFailure) {
    ASSERT_EQ(write_scheduled_task(task(2, 0), systemctl_.tool()), std::nullopt);
    // A unit of the user's own beside ours stays.
    test::write_file(unit_folder() / "other.timer", "[Timer]\n");
    systemctl_.calls.clear();

    EXPECT_EQ(remove_scheduled_task(systemctl_.tool()), std::nullopt);
    for (const char* name : {"kestrova-backup.service", "kestrova-backup.timer",
                             "timers.target.wants/kestrova-backup.timer"}) {
        EXPECT_FALSE(fs::exists(fs::symlink_status(unit_folder() / name))) << name;
    }
    EXPECT_TRUE(fs::exists(unit_folder() / "other.timer"));
    EXPECT_FALSE(scheduled_task_exists(systemctl_.tool()));

    // Nothing left: nothing to do, and no manager to ask.
    systemctl_.calls.clear();
    EXPECT_EQ(remove_scheduled_task(systemctl_.tool()), std::nullopt);
    EXPECT_TRUE(systemctl_.calls.empty());
}

TEST_F(ScheduledTaskTest, AManagerThatAnswersReadsTheUnitsAgainAndStartsOrStopsTheTimer) {
    systemctl_.state = "running\n";
    ASSERT_EQ(write_scheduled_task(task(2, 0), systemctl_.tool()), std::nullopt);
    EXPECT_THAT(systemctl_.calls,
                ElementsAre("systemctl --user is-system-running", "systemctl --user daemon-reload",
                            "systemctl --user restart kestrova-backup.timer"));

    systemctl_.calls.clear();
    ASSERT_EQ(remove_scheduled_task(systemctl_.tool()), std::nullopt);
    EXPECT_THAT(systemctl_.calls, ElementsAre("systemctl --user is-system-running",
                                              "systemctl --user stop kestrova-backup.timer",
                                              "systemctl --user daemon-reload"));

    // A degraded session (some unit failed) still has a manager that answers.
    systemctl_.state = "degraded\n";
    systemctl_.failing_exit_code = 1;
    EXPECT_EQ(write_scheduled_task(task(2, 0), systemctl_.tool()),
              std::optional<std::string>("systemctl --user daemon-reload failed with exit code 1"));
}

TEST_F(ScheduledTaskTest, AMissingProgramIsRefusedAndNothingIsWritten) {
    ScheduledTask missing = task(2, 0);
    missing.program = program_.parent_path() / "not-there";
    const std::optional<std::string> failure = write_scheduled_task(missing, systemctl_.tool());
    ASSERT_TRUE(failure.has_value());
    EXPECT_THAT(*failure, HasSubstr("not-there"));
    EXPECT_FALSE(fs::exists(unit_folder() / "kestrova-backup.timer"));
    EXPECT_TRUE(systemctl_.calls.empty());
}

TEST(ScheduledTaskTool, TheCommandLineToolLiesBesideTheProgram) {
    EXPECT_EQ(command_line_tool_beside("/opt/kestrova/bin/kestrova"),
              fs::path("/opt/kestrova/bin/kestrova-cli"));
}

// Reads one quoted Exec word back as systemd does: "%%" is one "%", in an
// argument "$$" one "$", and in the quotes a backslash escapes the next
// character or starts "\xNN".
std::string read_back(const std::string& written, posix::ExecWord where) {
    EXPECT_GE(written.size(), 2u);
    EXPECT_EQ(written.front(), '"');
    EXPECT_EQ(written.back(), '"');
    const bool argument = where == posix::ExecWord::argument;
    std::string word;
    for (std::size_t i = 1; i + 1 < written.size(); ++i) {
        const char c = written[i];
        if ((c == '%' || (c == '$' && argument)) && written[i + 1] == c) {
            word += c;
            ++i;
        } else if (c == '\\' && written[i + 1] == 'x') {
            word += static_cast<char>(std::stoi(written.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else if (c == '\\') {
            word += written[++i];
        } else {
            EXPECT_TRUE(c != '"' && c != '%' && !(c == '$' && argument) &&
                        static_cast<unsigned char>(c) >= 0x20 &&
                        static_cast<unsigned char>(c) < 0x7f)
                << written;
            word += c;
        }
    }
    return word;
}

TEST(SystemdUnits, ExecWordsComeBackAsTheirOwnBytes) {
    const std::string words[] = {
        "/opt/kestrova/bin/kestrova-cli",
        "/home/a b/kestrova-cli",
        "/home/100%/$HOME/kestrova-cli",
        "/home/\"quoted\"/back\\slash",
        "/home/line\nfeed\ttab",
        "/home/caf\xc3\xa9",
        "/home/not\xff"
        "utf8",
    };
    for (const std::string& word : words) {
        SCOPED_TRACE(word);
        for (const posix::ExecWord where : {posix::ExecWord::program, posix::ExecWord::argument}) {
            EXPECT_EQ(read_back(posix::systemd_exec_word(word, where), where), word);
        }
    }
    EXPECT_EQ(posix::systemd_exec_word("/home/a b/%d $X", posix::ExecWord::program),
              "\"/home/a b/%%d $X\"");
    EXPECT_EQ(posix::systemd_exec_word("/home/a b/%d $X", posix::ExecWord::argument),
              "\"/home/a b/%%d $$X\"");
}

// systemd refuses a quote, an apostrophe, a backslash or a control
// character in the program's path, however it is quoted: such a program is
// an argument of /usr/bin/env instead.
TEST(SystemdUnits, AProgramPathSystemdRefusesIsStartedThroughEnv) {
    struct Case {
        const char* program;
        const char* exec_start;
    };
    const Case cases[] = {
        {"/opt/kestrova/kestrova-cli", "ExecStart=\"/opt/kestrova/kestrova-cli\" \"run\"\n"},
        {"/home/o'brien/$apps/kestrova-cli",
         "ExecStart=/usr/bin/env \"/home/o'brien/$$apps/kestrova-cli\" \"run\"\n"},
        {"/home/back\\slash/kestrova-cli",
         "ExecStart=/usr/bin/env \"/home/back\\\\slash/kestrova-cli\" \"run\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        const std::string unit = posix::backup_service_unit({c.program, {"run"}, 2, 0, false});
        EXPECT_THAT(unit, HasSubstr(c.exec_start));
    }
}

}  // namespace
}  // namespace kestrova::platform
