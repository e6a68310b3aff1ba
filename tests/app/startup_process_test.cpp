// Real Kestrova processes in a world of their own: the environment points
// every folder into a scratch folder, the shutdown command is "true", and
// only processes started here are ever killed.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <chrono>
#include <memory>

#include "app/command_line/command_line.h"
#include "platform/command_file.h"
#include "platform/instance_record.h"
#include "platform/runtime_folder.h"
#include "platform/single_instance.h"
#include "tests/support/test_environment.h"

namespace kestrova {
namespace {

// An upper bound for a step of a real process, never a measured time.
constexpr int kStepLimitMs = 60000;

// The process id an instance record names; 0 for none.
qint64 holder_in(const std::string& record) {
    const auto parsed = platform::parse_instance_record(record);
    return parsed ? parsed->pid : 0;
}

class StartupProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        world_ = test::make_scratch_dir("world");
        for (const char* folder : {"home", "config", "data", "cache", "state", "appdata", "tmp",
                                   "cron-tmp", "runtime"}) {
            std::filesystem::create_directories(world_ / folder);
        }
        ::chmod((world_ / "runtime").c_str(), 0700);
        // The program makes this folder itself; the test may take the lock first.
        std::filesystem::create_directories(runtime());
        ::chmod(runtime().c_str(), 0700);
        test::write_file(world_ / "config" / "Kestrova" / "Kestrova.conf",
                         "[General]\nsetup_complete=true\n");
    }

    void TearDown() override {
        for (auto& process : processes_) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(kStepLimitMs);
            }
        }
    }

    // Where the program keeps its lock and command file in this world.
    std::filesystem::path runtime() const {
        return world_ / "runtime-base" / ("kestrova-" + std::to_string(::geteuid()));
    }

    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const auto set = [&](const char* name, const char* folder) {
            env.insert(name, QString::fromStdString((world_ / folder).string()));
        };
        set("HOME", "home");
        set("XDG_CONFIG_HOME", "config");
        set("XDG_DATA_HOME", "data");
        set("XDG_CACHE_HOME", "cache");
        set("XDG_STATE_HOME", "state");
        set("APPDATA", "appdata");
        set("TMPDIR", "tmp");
        set("XDG_RUNTIME_DIR", "runtime");
        set(platform::kTestRuntimeBaseVariable, "runtime-base");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("KESTROVA_SHUTDOWN_COMMAND", "true");
        env.insert("KESTROVA_REPLACE_PAUSE_MS", "100");
        return env;
    }

    // The same user's environment as a launch from cron or over ssh sees it:
    // no XDG_RUNTIME_DIR and another TMPDIR.
    QProcessEnvironment cron_environment() const {
        QProcessEnvironment env = environment();
        env.remove("XDG_RUNTIME_DIR");
        env.insert("TMPDIR", QString::fromStdString((world_ / "cron-tmp").string()));
        return env;
    }

    QProcess& launch(const QStringList& arguments) { return launch(arguments, environment()); }

    QProcess& launch(const QStringList& arguments, const QProcessEnvironment& env) {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(env);
        process->start(QStringLiteral(KESTROVA_EXECUTABLE_PATH), arguments);
        EXPECT_TRUE(process->waitForStarted(kStepLimitMs));
        processes_.push_back(std::move(process));
        return *processes_.back();
    }

    // Runs a launch that is expected to end by itself.
    QProcess& run_to_end(const QStringList& arguments) {
        return run_to_end(arguments, environment());
    }

    QProcess& run_to_end(const QStringList& arguments, const QProcessEnvironment& env) {
        QProcess& process = launch(arguments, env);
        EXPECT_TRUE(process.waitForFinished(kStepLimitMs));
        return process;
    }

    // Waits until the lock file names `process` as the running instance.
    bool becomes_instance(const QProcess& process) {
        const auto file = runtime() / platform::kInstanceLockFileName;
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kStepLimitMs);
        while (std::chrono::steady_clock::now() < deadline) {
            std::error_code error;
            if (std::filesystem::exists(file, error) &&
                holder_in(test::read_file(file)) == process.processId()) {
                return true;
            }
            if (process.state() == QProcess::NotRunning) {
                return false;
            }
            QThread::msleep(20);
        }
        return false;
    }

    // Waits until `process` has written `text` on its standard error.
    bool says(QProcess& process, const QByteArray& text) {
        QByteArray seen;
        process.setReadChannel(QProcess::StandardError);
        while (!seen.contains(text) && process.waitForReadyRead(kStepLimitMs)) {
            seen += process.readAllStandardError();
        }
        return seen.contains(text);
    }

    std::filesystem::path world_;
    std::vector<std::unique_ptr<QProcess>> processes_;
};

TEST_F(StartupProcessTest, HelpLeavesTheRunningInstanceAlone) {
    QProcess& first = launch({});
    ASSERT_TRUE(becomes_instance(first));

    QProcess& help = run_to_end({"--help"});
    EXPECT_EQ(help.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(help.exitCode(), 0);
    const QString out = QString::fromUtf8(help.readAllStandardOutput());
    // The start-up option's help in the words of the desktop the program was
    // built for (tests/app/command_line checks both).
    const std::string startup_help(kCommandLineHelpTexts[platform::this_desktop()].startup);
    for (const char* text :
         {"Kestrova - Professional Backup Application", "Open file version history directly",
          "Run backup and shutdown computer", startup_help.c_str()}) {
        EXPECT_TRUE(out.contains(QString::fromUtf8(text))) << text << "\n" << out.toStdString();
    }
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_TRUE(becomes_instance(first));
}

// The version is answered before the single-instance step: alone, it
// leaves no instance lock behind; beside a running instance, it neither
// replaces nor asks anything of it.
TEST_F(StartupProcessTest, VersionNeitherStartsNorEndsAnInstance) {
    const auto lock_file = runtime() / platform::kInstanceLockFileName;
    const auto expect_version = [](QProcess& version) {
        EXPECT_EQ(version.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(version.exitCode(), 0);
        EXPECT_EQ(version.readAllStandardOutput().toStdString(),
                  "kestrova " KESTROVA_EXPECTED_VERSION "\n");
        EXPECT_EQ(version.readAllStandardError().toStdString(), "");
    };
    expect_version(run_to_end({"--version"}));
    EXPECT_FALSE(std::filesystem::exists(lock_file));

    QProcess& first = launch({});
    ASSERT_TRUE(becomes_instance(first));
    expect_version(run_to_end({"--version", "--view-versions", "/x"}));
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_TRUE(becomes_instance(first));
    EXPECT_FALSE(std::filesystem::exists(runtime() / platform::kCommandFileName));
}

TEST_F(StartupProcessTest, FirstLaunchWithoutAValueEndsWithStatusTwo) {
    QProcess& launch = run_to_end({"--view-versions"});
    EXPECT_EQ(launch.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(launch.exitCode(), 2);
    EXPECT_TRUE(launch.readAllStandardError().startsWith("usage: "));
}

TEST_F(StartupProcessTest, SecondLaunchHandsTheFileToTheRunningInstance) {
    // This test process stands in for the running instance: it holds the
    // lock, and it has no command watcher that would take the file first.
    const auto instance = platform::claim_single_instance(runtime());
    ASSERT_EQ(instance.state, platform::InstanceState::first);

    // From the desktop session and as from cron: the same command file.
    const std::pair<const char*, QProcessEnvironment> launches[] = {
        {"/some dir/x.txt", environment()},
        {"/from cron/y.txt", cron_environment()},
    };
    for (const auto& [file, env] : launches) {
        SCOPED_TRACE(file);
        QProcess& second = run_to_end({"--view-versions", file}, env);
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), 0);
        EXPECT_EQ(test::read_file(platform::command_file_path(runtime())),
                  std::string("view-versions:") + file);
    }
}

TEST_F(StartupProcessTest, TheRunningInstanceTakesTheHandedOverFile) {
    QProcess& first = launch({"--startup"});
    ASSERT_TRUE(becomes_instance(first));

    QProcess& second = run_to_end({"--view-versions", "/some dir/x.txt"});
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(says(first, "Received command to view versions of: /some dir/x.txt"));
    EXPECT_FALSE(std::filesystem::exists(platform::command_file_path(runtime())));
    EXPECT_EQ(first.state(), QProcess::Running);
}

TEST_F(StartupProcessTest, SecondPlainLaunchReplacesTheFirst) {
    QProcess& first = launch({"--startup"});
    ASSERT_TRUE(becomes_instance(first));

    QProcess& second = launch({});
    ASSERT_TRUE(first.waitForFinished(kStepLimitMs));
    EXPECT_EQ(first.exitStatus(), QProcess::CrashExit) << "ended by SIGKILL";
    EXPECT_TRUE(becomes_instance(second));
    EXPECT_EQ(second.state(), QProcess::Running);
}

TEST_F(StartupProcessTest, ALaunchFromAnotherEnvironmentReplacesTheSameInstance) {
    QProcess& desktop = launch({"--startup"});
    ASSERT_TRUE(becomes_instance(desktop));

    QProcess& from_cron = launch({}, cron_environment());
    ASSERT_TRUE(desktop.waitForFinished(kStepLimitMs));
    EXPECT_EQ(desktop.exitStatus(), QProcess::CrashExit) << "ended by SIGKILL";
    EXPECT_TRUE(becomes_instance(from_cron));
    EXPECT_EQ(from_cron.state(), QProcess::Running);
}

TEST_F(StartupProcessTest, QuickPlainLaunchesLeaveExactlyOneInstance) {
    // With the full pause each launch comes while the one before it is still
    // replacing its own predecessor.
    QProcessEnvironment env = environment();
    env.insert("KESTROVA_REPLACE_PAUSE_MS", "1000");
    std::vector<QProcess*> launches;
    for (int i = 0; i < 5; ++i) {
        if (i > 0) {
            QThread::msleep(200);
        }
        launches.push_back(&launch({}, env));
    }

    const auto still_running = [&] {
        std::vector<QProcess*> running;
        for (QProcess* process : launches) {
            // waitForFinished() answers false for a process already ended.
            if (process->state() != QProcess::NotRunning && !process->waitForFinished(10)) {
                running.push_back(process);
            }
        }
        return running;
    };
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kStepLimitMs);
    std::vector<QProcess*> running = still_running();
    while (running.size() > 1 && std::chrono::steady_clock::now() < deadline) {
        QThread::msleep(50);
        running = still_running();
    }
    ASSERT_EQ(running.size(), 1u);
    EXPECT_TRUE(becomes_instance(*running[0]));
    for (QProcess* process : launches) {
        if (process != running[0]) {
            EXPECT_EQ(process->exitStatus(), QProcess::CrashExit) << "ended by SIGKILL";
        }
        EXPECT_FALSE(process->readAllStandardError().contains("another instance keeps running"));
    }
    // Once every pause has run out, the one instance is still there, alone.
    QThread::msleep(1500);
    EXPECT_EQ(still_running(), running);
}

TEST_F(StartupProcessTest, AnInstanceOfAnotherProgramIsNeverKilled) {
    // This test executable holds the lock under its own name: a plain launch
    // must leave it alone and run beside it.
    const auto instance = platform::claim_single_instance(runtime());
    ASSERT_EQ(instance.state, platform::InstanceState::first);

    QProcess& launched = launch({});
    EXPECT_TRUE(says(launched, "another instance keeps running"));
    EXPECT_EQ(launched.state(), QProcess::Running);
    EXPECT_EQ(test::read_file(runtime() / platform::kInstanceLockFileName),
              platform::instance_record_text(::getpid(), false));
}

}  // namespace
}  // namespace kestrova
