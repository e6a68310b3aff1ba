// The maintenance command as a process: its texts on both outputs and its
// exit statuses, in a data folder of the test's own.

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <memory>
#include <string>

#include "platform/posix/shell_entry_files.h"
#include "shell/shell_entry_messages.h"
#include "tests/support/desktop_key_file.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/test_environment.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;

// An upper bound for one run, never a measured time.
constexpr int kRunLimitMs = 60000;

struct ToolRun {
    int exit_code = -1;
    std::string out;
    std::string err;
};

class ContextMenuToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        data_ = test::make_scratch_dir("data");
        set_data_ = std::make_unique<test::ScopedEnvironment>("XDG_DATA_HOME", data_);
        environment_ = QProcessEnvironment::systemEnvironment();
    }

    ToolRun run(const QStringList& arguments) const {
        return run(KESTROVA_CONTEXT_MENU_PATH, arguments);
    }

    ToolRun run(const fs::path& tool, const QStringList& arguments) const {
        QProcess process;
        process.setProcessEnvironment(environment_);
        process.start(QString::fromStdString(tool.native()), arguments);
        EXPECT_TRUE(process.waitForFinished(kRunLimitMs));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        return {process.exitCode(), process.readAllStandardOutput().toStdString(),
                process.readAllStandardError().toStdString()};
    }

    fs::path data_;
    std::unique_ptr<test::ScopedEnvironment> set_data_;
    QProcessEnvironment environment_;
};

TEST_F(ContextMenuToolTest, InstallStatusAndUninstall) {
    struct Step {
        const char* action;
        const char* out;
    };
    const Step steps[] = {
        {"status", "Context menu is NOT installed\n"},
        {"uninstall", "Context menu uninstalled successfully!\n"},
        {"install", "Context menu installed successfully!\n"},
        {"install", "Context menu installed successfully!\n"},
        {"status", "Context menu is installed\n"},
        {"uninstall", "Context menu uninstalled successfully!\n"},
        {"status", "Context menu is NOT installed\n"},
    };
    const auto files = platform::posix::shell_entry_files(platform::ShellEntry::file_versions);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.action);
        const ToolRun result = run({QString::fromUtf8(step.action)});
        EXPECT_EQ(result.exit_code, 0);
        EXPECT_EQ(result.out, step.out);
        EXPECT_EQ(result.err, "");
        if (std::string(step.action) == "install") {
            // The entry starts the program beside the command, not the command.
            const fs::path program =
                fs::path(KESTROVA_CONTEXT_MENU_PATH).parent_path() / "kestrova";
            EXPECT_EQ(test::KeyFile(files[0]).value("Desktop Action viewVersions", "Exec"),
                      "\"" + program.native() + "\" --view-versions %f");
        }
    }
    for (const auto& file : files) {
        EXPECT_FALSE(fs::exists(file)) << file;
    }
}

// The command copied into an installed layout ({prefix}/bin, the images in
// {prefix}/share/kestrova) writes entries that name the icon by the icon
// theme's name; the build folder's names the image beside it by its path.
TEST_F(ContextMenuToolTest, TheEntrysIconFollowsWhereTheCommandIsInstalled) {
    const fs::path prefix = test::make_scratch_dir("prefix") / "usr";
    const fs::path tool = prefix / "bin" / "kestrova-context-menu";
    fs::create_directories(tool.parent_path());
    fs::copy_file(KESTROVA_CONTEXT_MENU_PATH, tool);
    fs::permissions(tool, fs::perms::owner_all, fs::perm_options::add);
    test::write_file(prefix / "share" / "kestrova" / "kvx_icon.png", "image");
    const fs::path entry =
        platform::posix::shell_entry_files(platform::ShellEntry::file_versions)[0];
    const char* const action = "Desktop Action viewVersions";

    ASSERT_EQ(run(tool, {"install"}).exit_code, 0);
    const test::KeyFile installed(entry);
    EXPECT_EQ(installed.value(action, "Icon"), "app.kestrova.Kestrova");
    EXPECT_EQ(installed.value(action, "Exec"),
              "\"" + (prefix / "bin" / "kestrova").native() + "\" --view-versions %f");

    ASSERT_EQ(run({"install"}).exit_code, 0);
    const fs::path build_folder = fs::path(KESTROVA_CONTEXT_MENU_PATH).parent_path();
    EXPECT_EQ(test::KeyFile(entry).value(action, "Icon"), (build_folder / "kvx_icon.png").native());
}

TEST_F(ContextMenuToolTest, AFailedInstallEndsWithStatusOne) {
    const fs::path not_a_folder = data_ / "a-file";
    test::write_file(not_a_folder, "not a folder");
    environment_.insert("XDG_DATA_HOME", QString::fromStdString(not_a_folder.native()));

    const ToolRun result = run({"install"});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(result.err.starts_with("Failed to install context menu: Not a directory: "))
        << result.err;
    // The advice of the desktop the tool was built for (the installer's
    // tests check both desktops' words).
    const std::string advice = kShellEntryMessages[platform::this_desktop()].failure_advice;
    EXPECT_TRUE(result.err.ends_with(advice + "\n")) << result.err;

    // The status still answers, and with status 0.
    const ToolRun status = run({"status"});
    EXPECT_EQ(status.exit_code, 0);
    EXPECT_EQ(status.out, "Context menu is NOT installed\n");
}

TEST_F(ContextMenuToolTest, AnythingButOneActionIsAUsageError) {
    const QStringList bad_usages[] = {{}, {"remove"}, {"INSTALL"}, {"install", "status"}, {"-x"}};
    for (const QStringList& arguments : bad_usages) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const ToolRun result = run(arguments);
        EXPECT_EQ(result.exit_code, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_TRUE(result.err.starts_with(
            "usage: kestrova-context-menu [-h] {install,uninstall,status}\n"))
            << result.err;
        EXPECT_NE(result.err.find("install, uninstall or status"), std::string::npos) << result.err;
    }
    // Nothing was done.
    EXPECT_TRUE(fs::is_empty(data_));
}

TEST_F(ContextMenuToolTest, HelpDescribesTheAction) {
    for (const char* option : {"-h", "--help"}) {
        SCOPED_TRACE(option);
        const ToolRun result = run({QString::fromUtf8(option)});
        EXPECT_EQ(result.exit_code, 0);
        EXPECT_EQ(result.err, "");
        for (const char* text :
             {"usage: kestrova-context-menu [-h] {install,uninstall,status}",
              "Install/uninstall Kestrova context menu", "Action to perform", "--version"}) {
            EXPECT_NE(result.out.find(text), std::string::npos) << text << "\n" << result.out;
        }
    }
}

// Answered before any action, and with nothing done.
TEST_F(ContextMenuToolTest, VersionNamesTheCommandAndItsVersion) {
    const ToolRun result = run({"--version", "install"});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.out, "kestrova-context-menu " KESTROVA_EXPECTED_VERSION "\n");
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(fs::is_empty(data_));
}

}  // namespace
}  // namespace kestrova
