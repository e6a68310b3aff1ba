// Each written entry started the way its file manager starts it. The file
// entry runs the real program, which hands the file to the running instance
// (this test process holds the instance lock, as startup_process_test.cpp
// does) through the command file. The shutdown entries and the application
// menu entry would back up and shut down: they start a small stand-in that
// records its working folder and arguments instead.

#include "tests/shell/support/shell_launch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QProcessEnvironment>
#include <memory>
#include <string>

#include "platform/command_file.h"
#include "platform/posix/shell_entry_files.h"
#include "platform/runtime_folder.h"
#include "platform/single_instance.h"
#include "shell/context_menu_installer.h"
#include "tests/support/desktop_key_file.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/test_environment.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;
using platform::ShellEntry;
using platform::posix::shell_entry_files;

// The variable that tells the stand-in where to record.
constexpr const char* kRecordVariable = "KESTROVA_TEST_RECORD";

// Records its working folder and then each argument, each ended by a NUL,
// written aside and renamed so that the test never reads half of it.
constexpr const char* kStandIn =
    "#!/bin/sh\n"
    "printf '%s\\0' \"$PWD\" \"$@\" > \"$KESTROVA_TEST_RECORD.part\"\n"
    "mv \"$KESTROVA_TEST_RECORD.part\" \"$KESTROVA_TEST_RECORD\"\n";

std::vector<std::string> split_at_nul(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\0', start)) != std::string::npos; start = end + 1) {
        parts.push_back(text.substr(start, end - start));
    }
    return parts;
}

class ShellLaunchTest : public ::testing::Test {
protected:
    void SetUp() override {
        world_ = test::make_scratch_dir("launch");
        set_data_ = std::make_unique<test::ScopedEnvironment>("XDG_DATA_HOME", world_ / "data");
        // Every character a command line's readers treat specially.
        bin_ = world_ / "bin it's \"quoted\" $HOME `x` back\\slash 100%";
        fs::create_directories(bin_);
        documents_ = world_ / "My \"documents\" it's";
        file_ = documents_ / "report $HOME back\\slash.txt";
        test::write_file(file_, "x");
        environment_ = QProcessEnvironment::systemEnvironment();
    }

    // The stand-in as `bin_`/kestrova; its records go to `record_`.
    fs::path install_stand_in(const fs::path& folder) {
        const fs::path program = folder / "kestrova";
        test::write_file(program, kStandIn);
        ::chmod(program.c_str(), 0755);
        record_ = world_ / "record";
        environment_.insert(kRecordVariable, QString::fromStdString(record_.native()));
        return program;
    }

    // Runs `command` in `folder` and reads what the stand-in recorded: its
    // working folder, then its arguments.
    std::vector<std::string> recorded_run(const std::vector<std::string>& command,
                                          const fs::path& folder) {
        fs::remove(record_);
        EXPECT_EQ(test::run_command(command, folder, environment_), 0);
        if (!fs::exists(record_)) {
            ADD_FAILURE() << "the stand-in did not run";
            return {};
        }
        return split_at_nul(test::read_file(record_));
    }

    fs::path world_;
    fs::path bin_;
    fs::path documents_;
    fs::path file_;
    fs::path record_;
    QProcessEnvironment environment_;
    std::unique_ptr<test::ScopedEnvironment> set_data_;
};

TEST_F(ShellLaunchTest, EveryFileEntryHandsTheFileToTheRunningInstance) {
    // The real program, in a folder whose name needs every kind of quoting.
    const fs::path program = bin_ / "kestrova";
    fs::create_symlink(KESTROVA_EXECUTABLE_PATH, program);
    ASSERT_TRUE(ContextMenuInstaller(program).install().success);

    // This process stands in for the running instance: it holds the lock,
    // and it has no command watcher that would take the file first.
    const auto runtime = platform::runtime_folder();
    ASSERT_TRUE(runtime.ok()) << runtime.error;
    const auto instance = platform::claim_single_instance(runtime.folder);
    ASSERT_EQ(instance.state, platform::InstanceState::first) << instance.error;
    const fs::path command_file = platform::command_file_path(runtime.folder);

    const auto files = shell_entry_files(ShellEntry::file_versions);
    const test::KeyFile dolphin(files[0]);
    const test::KeyFile nemo(files[2]);
    const fs::path dash_file = documents_ / "-n draft.txt";
    test::write_file(dash_file, "x");

    struct Launch {
        const char* how;
        std::vector<std::string> command;
        fs::path folder;         // where the file manager starts it
        fs::path expected_file;  // what the running instance must get
        std::optional<std::string> selected_paths;
    };
    const Launch launches[] = {
        // Dolphin's service menu action, by the Desktop Entry rules.
        {"Dolphin",
         test::desktop_entry_command(dolphin, "Desktop Action viewVersions", file_.native()),
         world_, file_, std::nullopt},
        // Nemo's action, as Nemo expands and splits it.
        {"Nemo", test::nemo_action_command(nemo, file_.native()), world_, file_, std::nullopt},
        // Nautilus runs the executable script in the folder shown, with the
        // name relative to it, and the full path in its variable.
        {"Nautilus",
         {files[1].native(), file_.filename().native()},
         documents_,
         file_,
         file_.native() + "\n"},
        {"Nautilus, a name with a leading dash",
         {files[1].native(), dash_file.filename().native()},
         documents_,
         dash_file,
         dash_file.native() + "\n"},
        {"Nautilus, the variable alone",
         {files[1].native()},
         documents_,
         file_,
         file_.native() + "\n" + dash_file.native() + "\n"},
    };
    for (const Launch& launch : launches) {
        SCOPED_TRACE(launch.how);
        fs::remove(command_file);
        QProcessEnvironment environment = environment_;
        if (launch.selected_paths) {
            environment.insert("NAUTILUS_SCRIPT_SELECTED_FILE_PATHS",
                               QString::fromStdString(*launch.selected_paths));
        }
        EXPECT_EQ(test::run_command(launch.command, launch.folder, environment), 0);
        ASSERT_TRUE(fs::exists(command_file)) << "no request reached the running instance";
        EXPECT_EQ(test::read_file(command_file),
                  std::string(platform::kViewVersionsCommand) + launch.expected_file.native());
    }
}

TEST_F(ShellLaunchTest, TheShutdownEntriesStartTheProgramWithTheOptionAlone) {
    const fs::path program = install_stand_in(bin_);
    const ContextMenuInstaller installer(program);
    ASSERT_TRUE(installer.install_shutdown_menu().success);
    ASSERT_TRUE(installer.install_winx_menu().success);
    ASSERT_TRUE(installer.install_start_menu_shortcut().success);

    const test::KeyFile desktop_action(shell_entry_files(ShellEntry::desktop_shutdown)[0]);
    const auto folder_files = shell_entry_files(ShellEntry::folder_shutdown);
    const test::KeyFile dolphin(folder_files[0]);
    const test::KeyFile folder_action(folder_files[1]);
    const test::KeyFile menu_entry(shell_entry_files(ShellEntry::menu_shortcut)[0]);

    const std::vector<std::string> option = {"--backup-and-shutdown"};
    struct Launch {
        const char* how;
        std::vector<std::string> command;
    };
    const Launch background_launches[] = {
        {"Nemo, the desktop", test::nemo_action_command(desktop_action, std::nullopt)},
        {"Nemo, a folder", test::nemo_action_command(folder_action, std::nullopt)},
        {"Dolphin, a folder",
         test::desktop_entry_command(dolphin, "Desktop Action backupAndShutdown",
                                     documents_.native())},
    };
    for (const Launch& launch : background_launches) {
        SCOPED_TRACE(launch.how);
        const auto recorded = recorded_run(launch.command, documents_);
        ASSERT_FALSE(recorded.empty());
        EXPECT_EQ(std::vector<std::string>(recorded.begin() + 1, recorded.end()), option);
    }

    // The application menu starts it in the folder its Path names.
    const auto path = menu_entry.value("Desktop Entry", "Path");
    ASSERT_TRUE(path.has_value());
    const auto recorded =
        recorded_run(test::desktop_entry_command(menu_entry, "Desktop Entry", std::nullopt), *path);
    ASSERT_FALSE(recorded.empty());
    EXPECT_EQ(recorded.front(), bin_.native());
    EXPECT_EQ(std::vector<std::string>(recorded.begin() + 1, recorded.end()), option);
}

TEST_F(ShellLaunchTest, TheNautilusScriptKeepsEveryByteOfTheProgramsPath) {
    // Not valid UTF-8: only the shell script, of all the entries, can carry
    // such a path.
    const fs::path folder = world_ / "bin \xff it's";
    fs::create_directories(folder);
    const fs::path program = install_stand_in(folder);
    ASSERT_TRUE(ContextMenuInstaller(program).install().success);

    const auto recorded = recorded_run(
        {shell_entry_files(ShellEntry::file_versions)[1].native(), file_.filename().native()},
        documents_);
    EXPECT_EQ(recorded,
              (std::vector<std::string>{documents_.native(), "--view-versions", file_.native()}));
}

}  // namespace
}  // namespace kestrova
