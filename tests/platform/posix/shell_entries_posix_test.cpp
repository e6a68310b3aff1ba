// The shell entries as files below a data folder of the test's own: where
// they lie, what they hold, and how install, removal and the test behave.
// Running the written commands the way each file manager does is tested
// with the real program in tests/shell/shell_launch_test.cpp.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>
#include <string>

#include "platform/child_process.h"
#include "platform/posix/shell_entry_files.h"
#include "platform/shell_entries.h"
#include "platform/standard_folders.h"
#include "tests/support/desktop_key_file.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/test_environment.h"

namespace kestrova::platform {
namespace {

namespace fs = std::filesystem;

// The loops below run over this list, so an entry left out of it escapes their checks.
constexpr ShellEntry kAllEntries[] = {ShellEntry::file_versions, ShellEntry::desktop_shutdown,
                                      ShellEntry::folder_shutdown, ShellEntry::menu_shortcut};

// One entry opens the version view; the other three share the shutdown option, so they differ in
// where they appear and not in what they run.
ShellCommand command_for(ShellEntry entry, const fs::path& executable) {
    return {executable,
            {entry == ShellEntry::file_versions ? "--view-versions" : "--backup-and-shutdown"}};
}

mode_t mode_of(const fs::path& file) {
    struct stat status {};
    EXPECT_EQ(::stat(file.c_str(), &status), 0) << file;
    return status.st_mode & 07777;
}

// Every file below `folder`, recursively.
std::set<fs::path> files_below(const fs::path& folder) {
    std::set<fs::path> files;
    std::error_code error;
    // With the error code overload, a folder that is missing or cannot be opened gives an empty
    // set instead of an exception.
    for (const auto& entry : fs::recursive_directory_iterator(folder, error)) {
        // Folders are skipped, so empty ones left behind by a removal do not show up in
        // comparisons.
        if (!entry.is_directory()) {
            files.insert(entry.path());
        }
    }
    return files;
}

// Points XDG_DATA_HOME at a fresh scratch folder before each test, so that entries are written
// there and not into the data folder of whoever runs the tests.
class ShellEntriesTest : public ::testing::Test {
protected:
    void SetUp() override {
        data_ = test::make_scratch_dir("data");
        set_data_ = std::make_unique<test::ScopedEnvironment>("XDG_DATA_HOME", data_);
    }

    fs::path data_;
    // Built in SetUp, once the folder is known, and kept as a member so that the setting lasts for
    // the whole test.
    std::unique_ptr<test::ScopedEnvironment> set_data_;
};

TEST_F(ShellEntriesTest, TheEntriesLieWhereTheFileManagersLook) {
    using Files = std::vector<fs::path>;
    // The order is part of what is checked: later tests pick files by position, with Dolphin at 0,
    // Nautilus at 1 and Nemo at 2.
    EXPECT_EQ(posix::shell_entry_files(ShellEntry::file_versions),
              (Files{data_ / "kio/servicemenus/kestrova-view-versions.desktop",
                     data_ / "nautilus/scripts/View All Versions (Kestrova)",
                     data_ / "nemo/actions/kestrova-view-versions.nemo_action"}));
    EXPECT_EQ(posix::shell_entry_files(ShellEntry::desktop_shutdown),
              (Files{data_ / "nemo/actions/kestrova-shutdown-desktop.nemo_action"}));
    EXPECT_EQ(posix::shell_entry_files(ShellEntry::folder_shutdown),
              (Files{data_ / "kio/servicemenus/kestrova-shutdown-folder.desktop",
                     data_ / "nemo/actions/kestrova-shutdown-folder.nemo_action"}));
    EXPECT_EQ(posix::shell_entry_files(ShellEntry::menu_shortcut),
              (Files{data_ / "applications/Kestrova and Shutdown.desktop"}));

    // Without XDG_DATA_HOME: ~/.local/share.
    const test::ScopedEnvironment unset("XDG_DATA_HOME", std::nullopt);
    EXPECT_EQ(posix::shell_entry_files(ShellEntry::menu_shortcut).front(),
              home_folder() / ".local/share/applications/Kestrova and Shutdown.desktop");
}

TEST_F(ShellEntriesTest, TheFileEntryIsAServiceMenuAScriptAndAnAction) {
    // The space in the folder name would split the command in two wherever a format's quoting is
    // missing.
    const fs::path executable = "/opt/Kestrova app/kestrova";
    // install_shell_entry returns an error text, so std::nullopt stands for success.
    ASSERT_EQ(install_shell_entry(ShellEntry::file_versions,
                                  command_for(ShellEntry::file_versions, executable)),
              std::nullopt);
    const auto files = posix::shell_entry_files(ShellEntry::file_versions);

    // Dolphin: a service menu for every file, executable as KDE requires of
    // a user's own.
    const test::KeyFile dolphin(files[0]);
    EXPECT_EQ(mode_of(files[0]), 0755u);
    EXPECT_EQ(dolphin.value("Desktop Entry", "Type"), "Application");
    EXPECT_EQ(dolphin.value("Desktop Entry", "MimeType"), "application/octet-stream;");
    EXPECT_EQ(dolphin.value("Desktop Entry", "Actions"), "viewVersions;");
    EXPECT_EQ(dolphin.value("Desktop Entry", "X-KDE-RequiredNumberOfUrls"), "1");
    EXPECT_EQ(dolphin.value("Desktop Entry", "NoDisplay"), "true");
    // Compares the whole group, so an unexpected extra key fails as surely as a wrong value. Here
    // the executable stands in double quotes, as the Exec key of a desktop entry wants, and %f
    // passes a single file.
    EXPECT_EQ(dolphin.group("Desktop Action viewVersions"),
              (std::map<std::string, std::string>{
                  {"Name", "View All Versions (Kestrova)"},
                  {"Icon", "/opt/Kestrova app/kvx_icon.png"},
                  {"Exec", "\"/opt/Kestrova app/kestrova\" --view-versions %f"}}));

    // Nautilus: an executable shell script named as the menu shows it.
    EXPECT_EQ(files[1].filename(), "View All Versions (Kestrova)");
    EXPECT_EQ(mode_of(files[1]), 0755u);
    const std::string script = test::read_file(files[1]);
    // The system recognises the interpreter line only at the very first byte of the file.
    EXPECT_TRUE(script.starts_with("#!/bin/sh\n")) << script;
    // The path is in single quotes, which the shell takes literally, and "$file" is quoted so that
    // a name with spaces stays one argument.
    EXPECT_NE(script.find("exec '/opt/Kestrova app/kestrova' --view-versions \"$file\"\n"),
              std::string::npos)
        << script;

    // Nemo: an action on one selected file that is not a folder.
    const test::KeyFile nemo(files[2]);
    // Unlike the two files before it, the action is read and not executed, so it carries no
    // execute bit.
    EXPECT_EQ(mode_of(files[2]), 0644u);
    // Nemo's action quotes the executable with single quotes, while the service menu above uses
    // double ones. The same command therefore has two spellings, and they must not be swapped.
    EXPECT_EQ(nemo.group("Nemo Action"),
              (std::map<std::string, std::string>{
                  {"Name", "View All Versions (Kestrova)"},
                  {"Exec", "'/opt/Kestrova app/kestrova' --view-versions %F"},
                  {"Icon-Name", "/opt/Kestrova app/kvx_icon.png"},
                  {"Selection", "s"},
                  {"Extensions", "nodirs;"},
                  {"Quote", "single"}}));
}

TEST_F(ShellEntriesTest, TheShutdownEntriesAndTheApplicationMenuEntry) {
    const fs::path executable = "/opt/Kestrova app/kestrova";
    // All three are installed before anything is read, so a file overwritten by a later entry
    // would show up in the checks.
    for (const ShellEntry entry :
         {ShellEntry::desktop_shutdown, ShellEntry::folder_shutdown, ShellEntry::menu_shortcut}) {
        ASSERT_EQ(install_shell_entry(entry, command_for(entry, executable)), std::nullopt);
    }
    // The single-quoted form is for Nemo's actions, the double-quoted one for the .desktop files.
    // Neither has a placeholder for files, because these entries work without a selection.
    const std::string shell_command = "'/opt/Kestrova app/kestrova' --backup-and-shutdown";
    const std::string desktop_command = "\"/opt/Kestrova app/kestrova\" --backup-and-shutdown";
    const std::string icon = "/opt/Kestrova app/kvx_icon.png";

    // The desktop's background: a Nemo action without a selection, on the
    // desktop only.
    const test::KeyFile desktop(posix::shell_entry_files(ShellEntry::desktop_shutdown)[0]);
    EXPECT_EQ(desktop.group("Nemo Action"),
              (std::map<std::string, std::string>{{"Name", "Kestrova and Shutdown"},
                                                  {"Exec", shell_command},
                                                  {"Icon-Name", icon},
                                                  {"Selection", "none"},
                                                  {"Extensions", "any;"},
                                                  {"Conditions", "desktop;"}}));

    // A folder's background: Dolphin's service menu for folders of the file
    // system and a Nemo action without a selection in such folders.
    const auto folder_files = posix::shell_entry_files(ShellEntry::folder_shutdown);
    // Position 0 is Dolphin's service menu and position 1 Nemo's action.
    const test::KeyFile dolphin(folder_files[0]);
    EXPECT_EQ(mode_of(folder_files[0]), 0755u);
    EXPECT_EQ(dolphin.value("Desktop Entry", "MimeType"), "inode/directory;");
    EXPECT_EQ(dolphin.value("Desktop Entry", "X-KDE-Protocols"), "file");
    EXPECT_EQ(dolphin.value("Desktop Entry", "Actions"), "backupAndShutdown;");
    EXPECT_EQ(dolphin.value("Desktop Action backupAndShutdown", "Name"), "Kestrova and Shutdown");
    EXPECT_EQ(dolphin.value("Desktop Action backupAndShutdown", "Exec"), desktop_command);
    EXPECT_EQ(dolphin.value("Desktop Action backupAndShutdown", "Icon"), icon);
    const test::KeyFile nemo(folder_files[1]);
    EXPECT_EQ(nemo.value("Nemo Action", "Exec"), shell_command);
    EXPECT_EQ(nemo.value("Nemo Action", "Selection"), "none");
    EXPECT_EQ(nemo.value("Nemo Action", "UriScheme"), "file");
    // An absent key reads as std::nullopt. This is what separates the folder action from the
    // desktop one, whose Conditions hold "desktop;".
    EXPECT_EQ(nemo.value("Nemo Action", "Conditions"), std::nullopt);

    // The application menu.
    const fs::path menu_file = posix::shell_entry_files(ShellEntry::menu_shortcut)[0];
    // The service menus are 0755, but this file lies in the applications folder and stays a plain
    // 0644.
    EXPECT_EQ(mode_of(menu_file), 0644u);
    // Both Path and Icon derive from the executable: its folder, and the icon file beside it. The
    // space in Path stays unquoted, since that key holds one path and not a command line.
    EXPECT_EQ(test::KeyFile(menu_file).group("Desktop Entry"),
              (std::map<std::string, std::string>{{"Type", "Application"},
                                                  {"Name", "Kestrova and Shutdown"},
                                                  {"Comment", "Run backup and shutdown computer"},
                                                  {"Exec", desktop_command},
                                                  {"Path", "/opt/Kestrova app"},
                                                  {"Icon", icon},
                                                  {"Terminal", "false"},
                                                  {"Categories", "Utility;Archiving;"}}));
}

TEST_F(ShellEntriesTest, InstallingAgainLeavesOneEntryThatNamesTheNewExecutable) {
    for (const ShellEntry entry : kAllEntries) {
        SCOPED_TRACE(static_cast<int>(entry));
        ASSERT_EQ(install_shell_entry(entry, command_for(entry, "/old place/kestrova")),
                  std::nullopt);
        // Installed over the first without a removal in between, as happens when the program has
        // moved.
        ASSERT_EQ(install_shell_entry(entry, command_for(entry, "/new place/kestrova")),
                  std::nullopt);
        EXPECT_TRUE(shell_entry_installed(entry));
        for (const auto& file : posix::shell_entry_files(entry)) {
            const std::string content = test::read_file(file);
            EXPECT_NE(content.find("/new place/kestrova"), std::string::npos) << file;
            // Finding the new path is not enough: a file that had been appended to would contain
            // both.
            EXPECT_EQ(content.find("/old place"), std::string::npos) << file;
        }
    }
    // Exactly the entries' files: no temporary file is left beside them.
    std::set<fs::path> expected;
    for (const ShellEntry entry : kAllEntries) {
        for (const auto& file : posix::shell_entry_files(entry)) {
            expected.insert(file);
        }
    }
    // The four entries own 3 + 1 + 2 + 1 = 7 files, and the folder must hold exactly those.
    EXPECT_EQ(files_below(data_), expected);
}

TEST_F(ShellEntriesTest, RemovingTellsWhetherAnythingWasThere) {
    for (const ShellEntry entry : kAllEntries) {
        SCOPED_TRACE(static_cast<int>(entry));
        EXPECT_FALSE(shell_entry_installed(entry));
        // Nothing to remove is a success: ok() is true while `removed` is false. Callers have to
        // read both to know what happened.
        const auto never_installed = remove_shell_entry(entry);
        EXPECT_TRUE(never_installed.ok()) << never_installed.error;
        EXPECT_FALSE(never_installed.removed);

        ASSERT_EQ(install_shell_entry(entry, command_for(entry, "/opt/kestrova")), std::nullopt);
        const auto removed = remove_shell_entry(entry);
        EXPECT_TRUE(removed.ok()) << removed.error;
        EXPECT_TRUE(removed.removed);
        EXPECT_FALSE(shell_entry_installed(entry));
        for (const auto& file : posix::shell_entry_files(entry)) {
            EXPECT_FALSE(fs::exists(file)) << file;
        }
    }
}

TEST_F(ShellEntriesTest, EachEntryIsThereOnlyWithAllOfItsFiles) {
    const auto files = posix::shell_entry_files(ShellEntry::file_versions);
    // Takes away a different one of the three files per round. The removal at the end of the round
    // clears the other two, so the next round starts from an empty state.
    for (const auto& missing : files) {
        SCOPED_TRACE(missing);
        ASSERT_EQ(install_shell_entry(ShellEntry::file_versions,
                                      command_for(ShellEntry::file_versions, "/opt/kestrova")),
                  std::nullopt);
        ASSERT_TRUE(shell_entry_installed(ShellEntry::file_versions));
        fs::remove(missing);
        // Two of three files count as not installed, so the state can be shown as off while parts
        // of the entry still exist.
        EXPECT_FALSE(shell_entry_installed(ShellEntry::file_versions));
        // Removing the rest counts as a removal.
        EXPECT_TRUE(remove_shell_entry(ShellEntry::file_versions).removed);
    }

    // The entries share folders but not files: each has its own state.
    for (const ShellEntry entry : kAllEntries) {
        SCOPED_TRACE(static_cast<int>(entry));
        ASSERT_EQ(install_shell_entry(entry, command_for(entry, "/opt/kestrova")), std::nullopt);
        for (const ShellEntry other : kAllEntries) {
            // Four entries against four make sixteen checks, and just the entry installed in this
            // round may answer true.
            EXPECT_EQ(shell_entry_installed(other), other == entry) << static_cast<int>(other);
        }
        // Without this, the entry would still be there in the next round and fail the comparison
        // for `other`.
        ASSERT_TRUE(remove_shell_entry(entry).ok());
    }
}

TEST_F(ShellEntriesTest, FailuresCarryTheSystemsDescription) {
    // The data folder is a file: nothing can be written, nothing is there,
    // and there is nothing to remove.
    const fs::path not_a_folder = data_ / "data-file";
    test::write_file(not_a_folder, "not a folder");
    {
        // Limited to this block; the second half of the test needs the fixture's own data folder
        // again.
        const test::ScopedEnvironment data("XDG_DATA_HOME", not_a_folder);
        for (const ShellEntry entry : kAllEntries) {
            SCOPED_TRACE(static_cast<int>(entry));
            const auto error = install_shell_entry(entry, command_for(entry, "/opt/kestrova"));
            ASSERT_TRUE(error.has_value());
            // This is the system's text for ENOTDIR, raised because a path below a regular file
            // cannot exist. The path in the message tells the user which place is at fault.
            EXPECT_NE(error->find("Not a directory"), std::string::npos) << *error;
            EXPECT_NE(error->find(not_a_folder.native()), std::string::npos) << *error;
            EXPECT_FALSE(shell_entry_installed(entry));
            // A place that cannot hold the entry holds nothing to remove, so this counts as
            // success, unlike the failed removal further down.
            EXPECT_TRUE(remove_shell_entry(entry).ok());
        }
    }

    // An entry's file name taken by a folder that holds something: it can be
    // neither replaced nor removed, and the entry is not there.
    const fs::path taken = posix::shell_entry_files(ShellEntry::menu_shortcut)[0];
    // The content matters: an empty folder could be removed like a file, whereas one that holds
    // something makes the removal fail.
    fs::create_directories(taken / "inside");
    const auto written = install_shell_entry(ShellEntry::menu_shortcut,
                                             command_for(ShellEntry::menu_shortcut, "/opt/k"));
    // Fatal, because the next line dereferences the error text.
    ASSERT_TRUE(written.has_value());
    EXPECT_NE(written->find(taken.native()), std::string::npos) << *written;
    EXPECT_FALSE(shell_entry_installed(ShellEntry::menu_shortcut));
    const auto removal = remove_shell_entry(ShellEntry::menu_shortcut);
    // Something was in the way and stayed there, so both ok() and `removed` are false, and the
    // message names the path.
    EXPECT_FALSE(removal.ok());
    EXPECT_FALSE(removal.removed);
    EXPECT_NE(removal.error.find(taken.native()), std::string::npos) << removal.error;
}

TEST_F(ShellEntriesTest, EveryDesktopEntryPassesTheValidator) {
    if (!fs::exists("/usr/bin/desktop-file-validate")) {
        GTEST_SKIP() << "desktop-file-validate is not installed (package desktop-file-utils; "
                        "scripts/install-deps.sh installs it)";
    }
    // A path with every character the Exec and string rules escape.
    const fs::path executable = "/opt/it's a \"dir\" $HOME `x` 100% back\\slash/kestrova";
    for (const ShellEntry entry : kAllEntries) {
        ASSERT_EQ(install_shell_entry(entry, command_for(entry, executable)), std::nullopt);
    }
    int validated = 0;
    for (const auto& file : files_below(data_)) {
        // The Nautilus script and the three Nemo actions are not desktop entries, and the
        // validator would reject them.
        if (file.extension() != ".desktop") {
            continue;
        }
        SCOPED_TRACE(file);
        const auto run = run_capture("/usr/bin/desktop-file-validate", {file.native()},
                                     std::chrono::seconds(60));
        // The exit code means something only if the program ran to its end within the minute
        // allowed, so this is checked first and is fatal.
        ASSERT_EQ(run.status, CaptureResult::Status::exited) << run.error;
        EXPECT_EQ(run.exit_code, 0);
        // No error, warning or hint either.
        EXPECT_EQ(run.output, "");
        ++validated;
    }
    // Two service menus and the application menu entry. The count keeps the test from passing when
    // the loop found nothing to validate.
    EXPECT_EQ(validated, 3);
}

}  // namespace
}  // namespace kestrova::platform
