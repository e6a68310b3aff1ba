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
#include "shell/shell_entry_messages.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/test_environment.h"
#include "tests/support/windows_words.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;
using platform::ShellEntry;

// The messages that name the system, as each desktop's user reads them:
// the product's own on Windows, the folder and application menus and the
// data folder here.
struct DesktopMessages {
    QString folder_installed;
    QString folder_install_failure;
    QString folder_uninstalled;
    QString folder_uninstall_failure;
    QString shortcut_created;
    QString shortcut_create_failure;
    QString shortcut_removed;
    QString shortcut_not_found;
    QString shortcut_remove_failure;
    QString advice;  // ends the failures of the other three entries
};

DesktopMessages messages_of(platform::Desktop desktop) {
    if (desktop == platform::Desktop::windows) {
        return {"Win+X menu installed successfully!",
                "Failed to install Win+X menu: ",
                "Win+X menu uninstalled successfully!",
                "Failed to uninstall Win+X menu: ",
                "Start Menu shortcut created successfully!",
                "Failed to create Start Menu shortcut: ",
                "Start Menu shortcut removed successfully!",
                "Start Menu shortcut not found (already removed)",
                "Failed to remove Start Menu shortcut: ",
                "\n\nYou may need to run as administrator."};
    }
    return {"Folder menu installed successfully!",
            "Failed to install folder menu: ",
            "Folder menu uninstalled successfully!",
            "Failed to uninstall folder menu: ",
            "Application menu entry created successfully!",
            "Failed to create application menu entry: ",
            "Application menu entry removed successfully!",
            "Application menu entry not found (already removed)",
            "Failed to remove application menu entry: ",
            "\n\nPlease make sure that your data folder ($XDG_DATA_HOME, usually ~/.local/share) "
            "can be written."};
}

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

std::vector<EntryCase> administrator_entries(const DesktopMessages& messages) {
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
         messages.folder_installed, messages.folder_install_failure, messages.folder_uninstalled,
         messages.folder_uninstall_failure},
    };
}

// Each case runs with the messages of both desktops.
class ContextMenuInstallerTest : public ::testing::TestWithParam<platform::Desktop> {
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

    const ContextMenuInstaller installer_{"/opt/Kestrova/kestrova", GetParam()};
    const DesktopMessages messages_ = messages_of(GetParam());
    fs::path data_;
    std::unique_ptr<test::ScopedEnvironment> set_data_;
};

INSTANTIATE_TEST_SUITE_P(Desktops, ContextMenuInstallerTest,
                         ::testing::Values(platform::Desktop::windows,
                                           platform::Desktop::linux_desktop),
                         [](const ::testing::TestParamInfo<platform::Desktop>& param) {
                             return param.param == platform::Desktop::windows ? "Windows" : "Linux";
                         });

// The Windows messages are checked word for word by the cases above.
TEST(ContextMenuInstaller, TheLinuxMessagesNameNothingOfWindows) {
    const ShellEntryMessages& messages = kShellEntryMessages.linux_desktop;
    for (const char* text :
         {messages.folder_entry.installed, messages.folder_entry.install_failed,
          messages.folder_entry.uninstalled, messages.folder_entry.uninstall_failed,
          messages.shortcut_created, messages.shortcut_create_failed, messages.shortcut_removed,
          messages.shortcut_not_found, messages.shortcut_remove_failed, messages.failure_advice}) {
        EXPECT_EQ(test::windows_words_in(text), std::vector<std::string>{}) << text;
    }
}

TEST(ContextMenuInstaller, TheMessagesSpeakOfTheBuildsDesktopByDefault) {
    const ContextMenuInstaller installer("/opt/Kestrova/kestrova");
    const ContextMenuInstaller chosen("/opt/Kestrova/kestrova", platform::this_desktop());
    EXPECT_EQ(installer.uninstall_start_menu_shortcut().message,
              chosen.uninstall_start_menu_shortcut().message);
}

TEST_P(ContextMenuInstallerTest, TheMenuTextIsTheFileEntrysText) {
    EXPECT_EQ(installer_.menu_text(), QStringLiteral("View All Versions (Kestrova)"));
}

TEST_P(ContextMenuInstallerTest, EachEntryInstallsAndUninstallsWithItsMessages) {
    for (const auto& c : administrator_entries(messages_)) {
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

TEST_P(ContextMenuInstallerTest, FailuresGiveTheSystemsDescriptionAndTheAdvice) {
    for (const auto& c : administrator_entries(messages_)) {
        SCOPED_TRACE(c.name);
        {
            const auto broken = break_data_folder();
            const ShellResult result = c.install(installer_);
            EXPECT_FALSE(result.success);
            EXPECT_TRUE(result.message.startsWith(c.install_failure + "Not a directory: "))
                << result.message.toStdString();
            EXPECT_TRUE(result.message.endsWith(messages_.advice)) << result.message.toStdString();
            EXPECT_FALSE(c.installed(installer_));
        }
        block_first_file(c.entry);
        const ShellResult result = c.uninstall(installer_);
        EXPECT_FALSE(result.success);
        EXPECT_TRUE(result.message.startsWith(c.uninstall_failure + "Is a directory: "))
            << result.message.toStdString();
        EXPECT_TRUE(result.message.endsWith(messages_.advice)) << result.message.toStdString();
    }
}

TEST_P(ContextMenuInstallerTest, TheStartMenuShortcutSaysWhetherOneWasRemoved) {
    EXPECT_FALSE(installer_.is_start_menu_shortcut_installed());
    const ShellResult absent = installer_.uninstall_start_menu_shortcut();
    EXPECT_TRUE(absent.success);
    EXPECT_EQ(absent.message, messages_.shortcut_not_found);

    const ShellResult created = installer_.install_start_menu_shortcut();
    EXPECT_TRUE(created.success);
    EXPECT_EQ(created.message, messages_.shortcut_created);
    EXPECT_TRUE(installer_.is_start_menu_shortcut_installed());

    const ShellResult removed = installer_.uninstall_start_menu_shortcut();
    EXPECT_TRUE(removed.success);
    EXPECT_EQ(removed.message, messages_.shortcut_removed);
    EXPECT_FALSE(installer_.is_start_menu_shortcut_installed());
}

TEST_P(ContextMenuInstallerTest, StartMenuFailuresGiveNoAdministratorAdvice) {
    {
        const auto broken = break_data_folder();
        const ShellResult result = installer_.install_start_menu_shortcut();
        EXPECT_FALSE(result.success);
        // The description, a blank line and one sentence about the place the
        // entries go; no administrator rights are involved.
        const QStringList parts = result.message.split(QStringLiteral("\n\n"));
        ASSERT_EQ(parts.size(), 2) << result.message.toStdString();
        EXPECT_TRUE(parts[0].startsWith(messages_.shortcut_create_failure + "Not a directory: "))
            << result.message.toStdString();
        EXPECT_TRUE(parts[1].startsWith("Please make sure")) << result.message.toStdString();
        EXPECT_TRUE(parts[1].endsWith(".")) << result.message.toStdString();
        EXPECT_FALSE(result.message.contains("administrator"));
    }
    block_first_file(ShellEntry::menu_shortcut);
    const ShellResult result = installer_.uninstall_start_menu_shortcut();
    EXPECT_FALSE(result.success);
    EXPECT_TRUE(result.message.startsWith(messages_.shortcut_remove_failure + "Is a directory: "))
        << result.message.toStdString();
    EXPECT_FALSE(result.message.contains("\n")) << result.message.toStdString();
}

TEST_P(ContextMenuInstallerTest, TheFreeFunctionsServeTheRunningProgram) {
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
