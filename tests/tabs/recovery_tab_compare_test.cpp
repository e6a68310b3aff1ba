// The Recovery tab's comparison with the current file: the extracted copy,
// the tools (small scripts in the test's own folder, never the system's),
// the default applications and the clean-up of the comparison folders.

#include <QPushButton>
#include <QTableWidget>

#include "engine/catalogue/database.h"
#include "platform/file_system.h"
#include "platform/standard_folders.h"
#include "tests/support/eventually.h"
#include "tests/support/scoped_environment.h"
#include "tests/tabs/support/recovery_tab_fixture.h"

namespace kestrova {
namespace {

using test::kJanuary;
using test::kMarch;
using test::RecoveryTabTest;
using test::write_file_at;

// A comparison tool that writes its two arguments, one a line, to `record`.
std::filesystem::path make_recording_tool(const std::filesystem::path& folder,
                                          const std::filesystem::path& record) {
    const std::filesystem::path tool = folder / "recording-diff";
    test::write_file(tool, "#!/bin/sh\nprintf '%s\\n%s\\n' \"$1\" \"$2\" > '" + record.string() +
                               ".part'\nmv '" + record.string() + ".part' '" + record.string() +
                               "'\n");
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
    return tool;
}

std::vector<std::string> recorded_arguments(const std::filesystem::path& record) {
    EXPECT_TRUE(test::eventually([&] { return std::filesystem::exists(record); }));
    std::vector<std::string> lines;
    std::string text = test::read_file(record);
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
         start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

class RecoveryCompareTest : public RecoveryTabTest {
protected:
    void SetUp() override {
        RecoveryTabTest::SetUp();
        make_catalogue();
        tools_folder_ = world_.folder("tools");
        record_ = tools_folder_ / "arguments.txt";
        // Today's report differs from every stored version.
        write_file_at(docs_ / "report.docx", "today's report", kMarch + 60);
        configure();
    }

    platform::ComparisonTool recording_tool() const {
        return {"Recording Tool", make_recording_tool(tools_folder_, record_)};
    }

    platform::ComparisonTool absent_tool() const {
        return {"Absent Tool", tools_folder_ / "absent"};
    }

    // Chooses January's report.docx and compares it.
    void compare_january_report(RecoveryTab& tab) {
        choose_version(tab, docs_ / "report.docx", 2);
        tab.compare_button()->click();
    }

    std::filesystem::path tools_folder_;
    std::filesystem::path record_;
};

TEST_F(RecoveryCompareTest, TheQuestionNamesEachToolOfTheTableOnce) {
    const auto question_for = [this](std::vector<platform::ComparisonTool> tools) {
        tools_ = std::move(tools);
        const auto tab = make_tab();
        dialogs_->reset();
        dialogs_->answer_message(QMessageBox::No);
        compare_january_report(*tab);
        return messages().empty() ? QString() : messages()[0].text.section('\n', 0, 0);
    };
    const std::filesystem::path absent = tools_folder_ / "absent";
    EXPECT_EQ(question_for({{"Meld", absent}, {"KDiff3", absent}, {"Kompare", absent}}),
              "No comparison tool found (Meld, KDiff3, or Kompare).");
    EXPECT_EQ(question_for({{"Meld", absent}, {"KDiff3", absent}}),
              "No comparison tool found (Meld or KDiff3).");
    EXPECT_EQ(question_for({{"Meld", absent}}), "No comparison tool found (Meld).");
}

TEST_F(RecoveryCompareTest, StartsTheFirstToolPresentWithTheBackupCopyFirst) {
    tools_ = {absent_tool(), recording_tool()};
    const auto tab = make_tab();
    compare_january_report(*tab);

    ASSERT_EQ(tab->comparison_folders().size(), 1u);
    const std::filesystem::path folder = tab->comparison_folders()[0];
    const std::filesystem::path copy = folder / "report.docx";
    const std::filesystem::path current = docs_ / "report.docx";
    EXPECT_EQ(recorded_arguments(record_), (std::vector<std::string>{copy, current}));
    EXPECT_EQ(started_, std::vector<std::filesystem::path>{tools_[1].program});
    EXPECT_EQ(test::read_file(copy), std::string(10, 'a'));
    EXPECT_EQ(folder.parent_path(), platform::temp_folder());
    EXPECT_EQ(folder.filename().string().rfind("kestrova_compare_", 0), 0u);
    EXPECT_EQ(std::filesystem::status(folder).permissions(), std::filesystem::perms::owner_all);

    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].kind, MessageKind::information);
    EXPECT_EQ(messages()[0].title, "Comparison Opened");
    EXPECT_EQ(messages()[0].text,
              "Files opened in Recording Tool:\n\nBackup version: report.docx\n"
              "Current version: report.docx\n\n"
              "Temporary files will be cleaned up when you close Kestrova.");
    const std::vector<std::string> lines = log_lines();
    const std::vector<std::string> expected = {
        "info|Comparing file: report.docx (version: 2025-01-01)",
        "info|Restored backup file to: " + copy.string(),
        "info|Backup file size: 10",
        "info|Looking for diff tools...",
        "info|Checking for Absent Tool at: " + tools_[0].program.string(),
        "info|Not found: " + tools_[0].program.string(),
        "info|Checking for Recording Tool at: " + tools_[1].program.string(),
        "info|Found Recording Tool! Launching comparison...",
        "info|Command: " + tools_[1].program.string() + ", " + copy.string() + ", " +
            current.string(),
        "info|Successfully launched Recording Tool",
    };
    ASSERT_GE(lines.size(), expected.size());
    EXPECT_EQ(
        std::vector<std::string>(lines.end() - static_cast<long>(expected.size()), lines.end()),
        expected);

    // The folders go when the application quits, and only then.
    tab->remove_comparison_folders();
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_TRUE(tab->comparison_folders().empty());
    tab->remove_comparison_folders();
}

// The system's tools are looked for at each comparison: one installed
// after the tab was built is found on PATH.
TEST_F(RecoveryCompareTest, TheSystemsToolsAreLookedForOnThePathAtEachComparison) {
    system_comparison_tools_ = true;
    const std::filesystem::path bin = world_.folder("bin");
    const test::ScopedEnvironment path("PATH", std::filesystem::path(bin.string() + ":/bin"));
    const auto tab = make_tab();
    // Meld, the first of the table: no tool of the machine's own is reached.
    std::filesystem::copy_file(make_recording_tool(tools_folder_, record_), bin / "meld");
    compare_january_report(*tab);

    EXPECT_EQ(started_, std::vector<std::filesystem::path>{bin / "meld"});
    ASSERT_EQ(tab->comparison_folders().size(), 1u);
    EXPECT_EQ(recorded_arguments(record_),
              (std::vector<std::string>{tab->comparison_folders()[0] / "report.docx",
                                        docs_ / "report.docx"}));
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].title, "Comparison Opened");
    EXPECT_TRUE(messages()[0].text.startsWith("Files opened in Meld:"));
}

TEST_F(RecoveryCompareTest, AToolThatFailsToStartIsReportedAndTheNextOneTried) {
    // Present but not executable: starting it fails.
    const std::filesystem::path broken = tools_folder_ / "broken-diff";
    test::write_file(broken, "#!/bin/sh\n");
    std::filesystem::permissions(
        broken, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    tools_ = {{"Broken Tool", broken}, recording_tool()};
    const auto tab = make_tab();
    compare_january_report(*tab);

    EXPECT_EQ(recorded_arguments(record_).size(), 2u);
    ASSERT_EQ(messages().size(), 2u);
    EXPECT_EQ(messages()[0].kind, MessageKind::warning);
    EXPECT_EQ(messages()[0].title, "Launch Error");
    EXPECT_TRUE(messages()[0].text.startsWith("Found Broken Tool but failed to launch it:\n"));
    EXPECT_TRUE(messages()[0].text.endsWith("\n\nTrying other tools..."));
    EXPECT_EQ(messages()[1].title, "Comparison Opened");
    const auto lines = log_lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.rfind("error|Error launching Broken Tool: ", 0) == 0;
    }));
}

TEST_F(RecoveryCompareTest, WithoutAToolBothFilesGoToTheDefaultApplicationsOnYes) {
    // The tools the question names are those of the table: here the
    // install places of another system, none of them present.
    for (const char* name :
         {"WinMerge", "WinMerge", "Beyond Compare", "Beyond Compare", "Notepad++", "Notepad++"}) {
        tools_.push_back({name, tools_folder_ / "absent"});
    }
    const auto tab = make_tab();

    for (const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
        SCOPED_TRACE(answer == QMessageBox::Yes ? "yes" : "no");
        dialogs_->reset();
        opened_.clear();
        dialogs_->answer_message(answer);
        compare_january_report(*tab);

        const std::filesystem::path copy = tab->comparison_folders().back() / "report.docx";
        const std::filesystem::path current = docs_ / "report.docx";
        ASSERT_EQ(messages().size(), 1u);
        EXPECT_EQ(messages()[0].kind, MessageKind::question);
        EXPECT_EQ(messages()[0].title, "No Diff Tool Found");
        EXPECT_EQ(messages()[0].text,
                  "No comparison tool found (WinMerge, Beyond Compare, or Notepad++).\n\n"
                  "Would you like to open both files in their default application for manual "
                  "comparison?\n\nBackup version: " +
                      path_to_qstring(copy) + "\nCurrent version: " + path_to_qstring(current));
        EXPECT_EQ(messages()[0].buttons, QMessageBox::Yes | QMessageBox::No);
        const auto expected_opened = answer == QMessageBox::Yes
                                         ? std::vector<std::filesystem::path>{copy, current}
                                         : std::vector<std::filesystem::path>{};
        EXPECT_EQ(opened_, expected_opened);
        EXPECT_TRUE(std::filesystem::exists(copy)) << "kept until the application quits";
    }
    EXPECT_TRUE(started_.empty());
    EXPECT_EQ(tab->comparison_folders().size(), 2u);
    const auto folders = tab->comparison_folders();
    tab->remove_comparison_folders();
    for (const auto& folder : folders) {
        EXPECT_FALSE(std::filesystem::exists(folder));
    }
}

TEST_F(RecoveryCompareTest, ComparisonsThatCannotBeMadeSayWhy) {
    tools_ = {recording_tool()};
    const auto tab = make_tab();

    // The file is gone from its folder: nothing is extracted, no folder made.
    choose_version(*tab, docs_ / "gone.txt");
    tab->compare_button()->click();
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].kind, MessageKind::warning);
    EXPECT_EQ(messages()[0].title, "File Not Found");
    EXPECT_EQ(messages()[0].text, "Current file does not exist:\n" +
                                      path_to_qstring(docs_ / "gone.txt") +
                                      "\n\nCannot compare with a file that has been deleted.");
    EXPECT_EQ(comparison_folders_made_, 0);

    // The stored copy is gone: the folder stays listed until the quit.
    {
        BackupDatabase db(world_.catalogue());
        for (const FileVersion& version : db.get_file_versions_by_path("b.txt")) {
            std::filesystem::remove(platform::path_from_utf8(version.backup_folder) / "b.txt");
        }
    }
    dialogs_->reset();
    choose_version(*tab, docs_ / "b.txt");
    tab->compare_button()->click();
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].kind, MessageKind::critical);
    EXPECT_EQ(messages()[0].title, "Error");
    EXPECT_EQ(messages()[0].text,
              "Failed to extract backup version for comparison.\n\nFile: b.txt\n"
              "Backup date: 2025-01-01\nCheck the log file for details.");
    EXPECT_EQ(tab->comparison_folders().size(), 1u);
    EXPECT_TRUE(started_.empty());

    // No folder can be made: the failure is the reason given.
    RecoveryTabServices failing = services();
    failing.make_comparison_folder = [] {
        return platform::TemporaryFolderResult{{}, "no space left"};
    };
    RecoveryTab second(nullptr, failing);
    dialogs_->reset();
    choose_version(second, docs_ / "a");
    second.compare_button()->click();
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].text, "Failed to compare files:\nno space left");
    EXPECT_EQ(log_lines().back(), "error|Error comparing files: no space left");
    EXPECT_TRUE(second.comparison_folders().empty());
    EXPECT_TRUE(started_.empty());
}

}  // namespace
}  // namespace kestrova
