// The installer's operations and the messages the user reads, on the real
// platform layer below a data folder of the test's own.

#include "shell/context_menu_installer.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <functional>
#include <string>

#include "platform/auto_start.h"
#include "platform/posix/shell_entry_files.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/test_environment.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;
using platform::ShellEntry;

const QString kAdministratorAdvice = QStringLiteral("\n\nYou may need to run as administrator.");

// One entry's operations and messages.
struct EntryCase {
    const char* name;
    ShellEntry entry;
    std::function<ShellResult(const ContextMenuInstaller&)> install;
    std::function<ShellResult(const ContextMenuInstaller&)> uninstall;
    std::function<bool(const ContextMenuInstaller&)> installed;
    QString installed_message;
    QString install_failure;  // the start of the failure's message
    QString uninstalled_message;
    QString uninstall_failure;
};

std::vector<EntryCase> administrator_entries() {
    return {
        {"file", ShellEntry::file_versions, &ContextMenuInstaller::install,
         &ContextMenuInstaller::uninstall, &ContextMenuInstaller::is_installed,
         "Context menu installed successfully!", "Failed to install context menu: ",
         "Context menu uninstalled successfully!", "Failed to uninstall context menu: "},
        {"desktop", ShellEntry::desktop_shutdown, &ContextMenuInstaller::install_shutdown_menu,
         &ContextMenuInstaller::uninstall_shutdown_menu,
         &ContextMenuInstaller::is_shutdown_menu_installed, "Shutdown menu installed successfully!",
         "Failed to install shutdown menu: ", "Shutdown menu uninstalled successfully!",
         "Failed to uninstall shutdown menu: "},
        {"folder", ShellEntry::folder_shutdown, &ContextMenuInstaller::install_winx_menu,
         &ContextMenuInstaller::uninstall_winx_menu, &ContextMenuInstaller::is_winx_menu_installed,
         "Win+X menu installed successfully!", "Failed to install Win+X menu: ",
         "Win+X menu uninstalled successfully!", "Failed to uninstall Win+X menu: "},
    };
}

class ContextMenuInstallerTest : public ::testing::Test {
protected:
    void SetUp() override {
        data_ = test::make_scratch_dir("data");
        set_data_ = std::make_unique<test::ScopedEnvironment>("XDG_DATA_HOME", data_);
    }

    // Makes the data folder a file, so that nothing can be written below it.
    std::unique_ptr<test::ScopedEnvironment> break_data_folder() {
        const fs::path file = data_ / "a-file";
        test::write_file(file, "not a folder");
        return std::make_unique<test::ScopedEnvironment>("XDG_DATA_HOME", file);
    }

    // Puts a folder that holds something where the entry's first file goes,
    // so that it can be neither written nor removed.
    static void block_first_file(ShellEntry entry) {
        fs::create_directories(platform::posix::shell_entry_files(entry).front() / "inside");
    }

    const ContextMenuInstaller installer_{"/opt/Kestrova/kestrova"};
    fs::path data_;
    std::unique_ptr<test::ScopedEnvironment> set_data_;
};

TEST_F(ContextMenuInstallerTest, TheMenuTextIsTheFileEntrysText) {
    EXPECT_EQ(installer_.menu_text(), QStringLiteral("View All Versions (Kestrova)"));
}

TEST_F(ContextMenuInstallerTest, EachEntryInstallsAndUninstallsWithItsMessages) {
    for (const auto& c : administrator_entries()) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.installed(installer_));
        // Uninstalling what was never installed succeeds.
        const ShellResult never = c.uninstall(installer_);
        EXPECT_TRUE(never.success);
        EXPECT_EQ(never.message, c.uninstalled_message);

        for (int time = 0; time < 2; ++time) {
            const ShellResult installed = c.install(installer_);
            EXPECT_TRUE(installed.success) << installed.message.toStdString();
            EXPECT_EQ(installed.message, c.installed_message);
        }
        EXPECT_TRUE(c.installed(installer_));

        const ShellResult uninstalled = c.uninstall(installer_);
        EXPECT_TRUE(uninstalled.success);
        EXPECT_EQ(uninstalled.message, c.uninstalled_message);
        EXPECT_FALSE(c.installed(installer_));
    }
}

TEST_F(ContextMenuInstallerTest, FailuresGiveTheSystemsDescriptionAndTheAdvice) {
    for (const auto& c : administrator_entries()) {
        SCOPED_TRACE(c.name);
        {
            const auto broken = break_data_folder();
            const ShellResult result = c.install(installer_);
            EXPECT_FALSE(result.success);
            EXPECT_TRUE(result.message.startsWith(c.install_failure + "Not a directory: "))
                << result.message.toStdString();
            EXPECT_TRUE(result.message.endsWith(kAdministratorAdvice))
                << result.message.toStdString();
            EXPECT_FALSE(c.installed(installer_));
        }
        block_first_file(c.entry);
        const ShellResult result = c.uninstall(installer_);
        EXPECT_FALSE(result.success);
        EXPECT_TRUE(result.message.startsWith(c.uninstall_failure + "Is a directory: "))
            << result.message.toStdString();
        EXPECT_TRUE(result.message.endsWith(kAdministratorAdvice)) << result.message.toStdString();
    }
}

TEST_F(ContextMenuInstallerTest, TheStartMenuShortcutSaysWhetherOneWasRemoved) {
    EXPECT_FALSE(installer_.is_start_menu_shortcut_installed());
    const ShellResult absent = installer_.uninstall_start_menu_shortcut();
    EXPECT_TRUE(absent.success);
    EXPECT_EQ(absent.message, QStringLiteral("Start Menu shortcut not found (already removed)"));

    const ShellResult created = installer_.install_start_menu_shortcut();
    EXPECT_TRUE(created.success);
    EXPECT_EQ(created.message, QStringLiteral("Start Menu shortcut created successfully!"));
    EXPECT_TRUE(installer_.is_start_menu_shortcut_installed());

    const ShellResult removed = installer_.uninstall_start_menu_shortcut();
    EXPECT_TRUE(removed.success);
    EXPECT_EQ(removed.message, QStringLiteral("Start Menu shortcut removed successfully!"));
    EXPECT_FALSE(installer_.is_start_menu_shortcut_installed());
}

TEST_F(ContextMenuInstallerTest, StartMenuFailuresGiveNoAdministratorAdvice) {
    {
        const auto broken = break_data_folder();
        const ShellResult result = installer_.install_start_menu_shortcut();
        EXPECT_FALSE(result.success);
        // The description, a blank line and one sentence about the place the
        // entries go; no administrator rights are involved.
        const QStringList parts = result.message.split(QStringLiteral("\n\n"));
        ASSERT_EQ(parts.size(), 2) << result.message.toStdString();
        EXPECT_TRUE(parts[0].startsWith("Failed to create Start Menu shortcut: Not a directory: "))
            << result.message.toStdString();
        EXPECT_TRUE(parts[1].startsWith("Please make sure")) << result.message.toStdString();
        EXPECT_TRUE(parts[1].endsWith(".")) << result.message.toStdString();
        EXPECT_FALSE(result.message.contains("administrator"));
    }
    block_first_file(ShellEntry::menu_shortcut);
    const ShellResult result = installer_.uninstall_start_menu_shortcut();
    EXPECT_FALSE(result.success);
    EXPECT_TRUE(result.message.startsWith("Failed to remove Start Menu shortcut: Is a directory: "))
        << result.message.toStdString();
    EXPECT_FALSE(result.message.contains("\n")) << result.message.toStdString();
}

TEST_F(ContextMenuInstallerTest, TheFreeFunctionsServeTheRunningProgram) {
    // The running program here is this test program.
    const fs::path running = platform::running_executable();
    EXPECT_EQ(application_executable(), running);

    EXPECT_FALSE(is_context_menu_installed());
    const ShellResult installed = install_context_menu();
    EXPECT_TRUE(installed.success);
    EXPECT_EQ(installed.message, QStringLiteral("Context menu installed successfully!"));
    EXPECT_TRUE(is_context_menu_installed());
    const std::string action =
        test::read_file(platform::posix::shell_entry_files(ShellEntry::file_versions)[2]);
    EXPECT_NE(action.find(running.native()), std::string::npos) << action;

    const ShellResult uninstalled = uninstall_context_menu();
    EXPECT_TRUE(uninstalled.success);
    EXPECT_EQ(uninstalled.message, QStringLiteral("Context menu uninstalled successfully!"));
    EXPECT_FALSE(is_context_menu_installed());
}

}  // namespace
}  // namespace kestrova
