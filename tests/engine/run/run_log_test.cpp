// The backup run as the user sees it: the exact sequence of messages and
// progress lines, and what the catalogue holds afterwards.

#include <gmock/gmock.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/file_system.h"
#include "platform/mirror_tool.h"
#include "platform/path_text.h"
#include "tests/engine/run/run_test_fixture.h"

namespace kestrova::test {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;
using ::testing::Not;
using ::testing::StartsWith;

constexpr std::time_t kMarch2024 = 1709280000;  // 2024-03-01, a whole second

// The lines that open the copy phase: where the system has a mirror tool
// (Windows) the run tries it first and, the tool being absent here, falls
// back; elsewhere it goes straight to the built-in copy and says so once.
std::vector<::testing::Matcher<std::string>> copy_phase_start(bool use_mirror_tool) {
    if (!use_mirror_tool) {
        return {"Copying changed files...", "Using Builtin file copy (Google Drive compatible)..."};
    }
    return {"Copying changed files...", "DEBUG: use_robocopy=True, will attempt robocopy",
            "DEBUG: Entering robocopy try block",
            ::testing::AllOf(StartsWith("Robocopy error: "),
                             ::testing::EndsWith(", using Builtin fallback")),
            "Using Builtin file copy (Google Drive compatible)..."};
}

// Lets a test write the expected log as blocks, some shared and some its own, and flattens them in
// order into the one list that ElementsAreArray compares with.
std::vector<::testing::Matcher<std::string>> join(
    std::initializer_list<std::vector<::testing::Matcher<std::string>>> parts) {
    std::vector<::testing::Matcher<std::string>> all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

class RunLogTest : public RunTest {
protected:
    std::vector<::testing::Matcher<std::string>> header(const std::string& date = "2024-03-01") {
        return {"=== Starting backup: " + date + " ===",
                "Source: " + platform::path_to_utf8(platform::resolved_absolute(source_)),
                "Backup root: " + platform::path_to_utf8(platform::resolved_absolute(root_))};
    }

    // With every file at the same time, only the size can tell a rewritten file from the recorded
    // one. A test that wants a modified file must therefore change its length, as "alpha" to
    // "alpha, longer now" does.
    void write(const std::string& relative, const std::string& content) {
        write_file(source_ / relative, content);
        set_modified(source_ / relative, kMarch2024);
    }

    // The index counts from the oldest session, while the catalogue lists the newest first. With
    // three sessions, index 2 becomes at(3 - 1 - 2), the newest one. An index that is too large
    // fails the expectation, and at() then throws instead of reading past the end.
    BackupSession only_session(BackupDatabase& db, int index = 0) {
        auto sessions = db.get_backup_sessions();
        EXPECT_GT(sessions.size(), static_cast<std::size_t>(index));
        return sessions.at(sessions.size() - 1 - index);
    }

    // A backup of `relative` (its file written already, and recorded as an
    // earlier run did, since the scan leaves names of ours out), then a
    // session of the same day left "in_progress" as a killed run leaves it.
    void back_up_then_cut_off_a_run(const std::string& relative, const std::string& content) {
        write(relative, content);
        record_version(relative, content, "2024-03-01", std::nullopt);
        ASSERT_TRUE(run("2024-03-01"));
        BackupDatabase db(catalogue());
        db.create_backup_session("2024-03-01", platform::path_to_utf8(root_ / "2024-03-01"),
                                 platform::path_to_utf8(source_));
    }
};

// The same runs with and without the mirror tool: the system's own choice
// (BackupRunOptions::use_mirror_tool) and the other one's.
class RunLogSequenceTest : public RunLogTest, public ::testing::WithParamInterface<bool> {
protected:
    bool run_with_platform_copy(const std::string& date) {
        BackupRunOptions options = run_options();
        options.use_mirror_tool = GetParam();
        return run(date, {}, std::move(options));
    }
};

INSTANTIATE_TEST_SUITE_P(MirrorTool, RunLogSequenceTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return param.param ? "TriedFirst" : "Absent";
                         });

TEST_F(RunLogTest, TheSystemsChoiceOfTheMirrorToolIsTheRunsDefault) {
    EXPECT_EQ(run_options().use_mirror_tool, platform::mirror_tool_exists());
}

TEST_P(RunLogSequenceTest, FirstRunThenChangesGiveTheExactMessageSequence) {
    write("a.txt", "alpha");
    write("b.txt", "beta");
    write("sub/c.txt", "gamma");
    ASSERT_TRUE(run_with_platform_copy("2024-03-01"));
    EXPECT_THAT(
        texts(),
        ElementsAreArray(join({
            header(),
            {"Scanning source directory...", "Found 3 files in source",
             "No previous backup found (first backup)", "New files: 3", "Modified files: 0",
             "Unchanged files: 0", "Deleted files: 0"},
            copy_phase_start(GetParam()),
            {"PROGRESS:1/3:33", "PROGRESS:2/3:66", "PROGRESS:3/3:100",
             "Builtin copy completed: 3/3 files", "Updating file index...", "INDEXING:3/3:100",
             "Indexed 3 files with incremental commits (power-failure safe)",
             "=== Backup Complete ===", MatchesRegex("Duration: [0-9]+\\.[0-9][0-9] seconds"),
             "Files added: 3", "Files modified: 0", "Files deleted: 0", "Files unchanged: 0"},
        })));

    // Second run: one new, one modified (size), one unchanged, one deleted.
    write("a.txt", "alpha, longer now");
    fs::remove(source_ / "b.txt");
    write("d.txt", "delta");
    ASSERT_TRUE(run_with_platform_copy("2024-03-02"));
    EXPECT_THAT(texts(),
                ElementsAreArray(join({
                    header("2024-03-02"),
                    {"Scanning source directory...", "Found 3 files in source",
                     "Previous backup: 2024-03-01", "New files: 1", "Modified files: 1",
                     "Unchanged files: 1", "Deleted files: 1"},
                    copy_phase_start(GetParam()),
                    {"PROGRESS:1/2:50", "PROGRESS:2/2:100", "Builtin copy completed: 2/2 files",
                     "Updating file index...", "INDEXING:2/2:100",
                     "Indexed 2 files with incremental commits (power-failure safe)",
                     "Marked as deleted: b.txt", "=== Backup Complete ===",
                     MatchesRegex("Duration: [0-9]+\\.[0-9][0-9] seconds"), "Files added: 1",
                     "Files modified: 1", "Files deleted: 1", "Files unchanged: 1"},
                })));

    BackupDatabase db(catalogue());
    const auto second = only_session(db, 1);
    EXPECT_EQ(second.status, kStatusCompleted);
    EXPECT_EQ(second.files_added, 1);
    EXPECT_EQ(second.files_modified, 1);
    EXPECT_EQ(second.files_deleted, 1);
    EXPECT_EQ(second.files_unchanged, 1);
    EXPECT_EQ(second.total_size_bytes, 17 + 5);
    EXPECT_TRUE(db.get_file_by_path("b.txt")->is_deleted);
    EXPECT_EQ(db.get_file_versions(db.get_file_by_path("a.txt")->id).size(), 2u);

    // Third run: nothing changed.
    ASSERT_TRUE(run_with_platform_copy("2024-03-02"));
    const auto third_lines = texts();
    EXPECT_THAT(third_lines, Contains("No files to copy (no changes detected)"));
    EXPECT_THAT(third_lines, Contains("No files to index (all files unchanged)"));
    EXPECT_THAT(third_lines, Not(Contains(HasSubstr("Copying changed files"))));
    const auto third = only_session(db, 2);
    EXPECT_EQ(third.files_added + third.files_modified + third.files_failed, 0);
    EXPECT_EQ(third.total_size_bytes, 0);
    EXPECT_EQ(third.files_unchanged, 3);
}

TEST_F(RunLogTest, IndexingReportsEveryHundredthFileAndTheLast) {
    // 250 is not a multiple of 100, which brings out the closing report: files 100 and 200 give 40
    // and 80 percent, and the last file gives 100 by itself.
    for (int i = 0; i < 250; ++i) {
        write("f" + std::to_string(i) + ".txt", std::to_string(i));
    }
    ASSERT_TRUE(run());
    std::vector<std::string> indexing;
    for (const auto& line : texts()) {
        if (line.starts_with("INDEXING:")) {
            indexing.push_back(line);
        }
    }
    EXPECT_THAT(indexing, ElementsAreArray({"INDEXING:100/250:40", "INDEXING:200/250:80",
                                            "INDEXING:250/250:100"}));
}

TEST_F(RunLogTest, CutOffSessionsOfAnySourceAreMarkedInterrupted) {
    std::int64_t cut_off = 0;
    {
        BackupDatabase db(catalogue());
        // A session that is created but never completed looks just like one whose program died.
        // Its source differs from the fixture's to show that a run marks cut-off sessions of other
        // sources too.
        cut_off = db.create_backup_session("2024-02-28", "/elsewhere/2024-02-28", "/other/source");
    }
    write("a.txt", "alpha");
    ASSERT_TRUE(run());
    const auto lines = texts();
    // Stops the test before the fixed indexes below could read past the end of a short log.
    ASSERT_GE(lines.size(), 6u);
    // The three header lines take indexes 0 to 2, so the report on cut-off sessions comes before
    // the source is scanned.
    EXPECT_EQ(lines[3], "Found 1 incomplete backup session(s)");
    EXPECT_THAT(lines[4], MatchesRegex("  Session [0-9]+ from [0-9-]+ [0-9:]+ was interrupted"));
    EXPECT_EQ(lines[5],
              "Incomplete sessions marked as 'interrupted' - their files remain on disk for "
              "recovery");
    BackupDatabase db(catalogue());
    EXPECT_EQ(only_session(db, 0).id, cut_off);
    EXPECT_EQ(only_session(db, 0).status, kStatusInterrupted);
}

// A run killed in the middle of a copy leaves the copy's temporary file;
// the next run removes it, but not a recorded copy of a source file that
// happens to bear such a name.
TEST_F(RunLogTest, UnfinishedCopiesOfACutOffRunAreRemoved) {
    // A source file that bears a temporary copy's name, backed up before the
    // scan left such names out: its recorded copy must stay.
    back_up_then_cut_off_a_run(".odd.kvtmp-Ab12Cd", "a real file of the source");
    const fs::path leftover = copy_folder() / "deep" / ".big.iso.kvtmp-Q1w2E3";
    write_file(leftover, "half a copy");
    const fs::path look_alike = copy_folder() / "deep" / ".big.iso.kvtmp-12345";
    write_file(look_alike, "not of the copy's form");
    ASSERT_TRUE(run("2024-03-01"));
    EXPECT_THAT(texts(), Contains("Removed 1 unfinished copy file(s) of interrupted sessions"));
    EXPECT_FALSE(fs::exists(leftover));
    EXPECT_TRUE(fs::exists(look_alike));
    EXPECT_EQ(read_file(copy_folder() / ".odd.kvtmp-Ab12Cd"), "a real file of the source");
}

// The case probe of a run killed between making and removing it goes too:
// a catalogue rebuilt from the dated folders would take it for a copy.
TEST_F(RunLogTest, TheCaseProbeOfACutOffRunIsRemoved) {
    back_up_then_cut_off_a_run(".kestrova-case-probe-1-0", "a real file of the source");
    const fs::path probe = copy_folder() / ".kestrova-case-probe-123456789-0";
    write_file(probe, "");
    const fs::path look_alike = copy_folder() / ".kestrova-case-probe-12x-0";
    write_file(look_alike, "not of the probe's form");
    ASSERT_TRUE(run("2024-03-01"));
    EXPECT_THAT(texts(), Contains("Removed 1 unfinished copy file(s) of interrupted sessions"));
    EXPECT_FALSE(fs::exists(probe));
    EXPECT_TRUE(fs::exists(look_alike));
    EXPECT_EQ(read_file(copy_folder() / ".kestrova-case-probe-1-0"), "a real file of the source");
}

TEST_F(RunLogTest, MissingSourceIsRefusedWithoutASession) {
    fs::remove(source_);
    EXPECT_FALSE(run());
    const auto lines = texts();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[3], "Source directory does not exist: " + platform::path_to_utf8(source_));
    BackupDatabase db(catalogue());
    EXPECT_THAT(db.get_backup_sessions(), IsEmpty());
}

// A file whose copy fails is reported, not recorded, and retried next run.
TEST_F(RunLogTest, FailedCopiesAreReportedAndRetriedAtTheNextRun) {
    // The walk takes a folder's own files before its subfolders, so ok.txt
    // comes before the two files below.
    write("ok.txt", "fine");
    write("blocked/x.txt", "cannot go");
    write("later/gone.txt", "vanishes");
    // later/gone.txt disappears between the scan and its copy, and a file
    // comes where the copy's folder blocked/ must go, so creating the folder
    // fails: one copy thread takes the files in order, and copying ok.txt
    // (4 bytes) does both.
    BackupRunOptions options = run_options();
    options.copies_in_flight = 1;
    options.copy_primitive = [this](const CopyStreams& streams, std::string* digest) {
        // Four bytes means ok.txt, since the other two files have 9 and 8. The changes come from
        // inside its copy because by then the scan is over and both files are already on the list
        // to copy.
        if (streams.source_size == 4) {
            fs::remove(source_ / "later" / "gone.txt");
            write_file(copy_folder() / "blocked", "in the way");
        }
        return copy_bytes(streams, digest);
    };
    ASSERT_TRUE(run("2024-03-01", {}, std::move(options)));
    const auto lines = texts();
    EXPECT_THAT(lines, Contains(StartsWith("Failed to copy blocked/x.txt: ")));
    EXPECT_THAT(lines, Contains(StartsWith("Cannot copy later/gone.txt: ")));
    // A source that cannot be read is also announced as skipped, and the closing line counts both
    // failures as stalls. The real reason has to be looked up in the catalogue's failed rows,
    // checked below.
    EXPECT_THAT(lines, Contains("Skipped (stalled): later/gone.txt"));
    EXPECT_THAT(lines, Contains("PROGRESS:1/3:33"));
    // Progress counts finished copies, so with two of three files failing it stops at 1/3.
    EXPECT_THAT(lines, Not(Contains(StartsWith("PROGRESS:2/"))));
    EXPECT_THAT(lines, Contains("Builtin copy completed: 1/3 files (2 skipped due to stall)"));
    EXPECT_THAT(lines, Contains("INDEXING:1/1:100"));
    EXPECT_THAT(lines, Contains("Indexed 1 files with incremental commits (power-failure safe)"));
    EXPECT_THAT(lines, Contains("Failed files: 2"));
    EXPECT_EQ(lines.back(), "Files failed: 2");
    {
        BackupDatabase db(catalogue());
        EXPECT_FALSE(db.get_file_by_path("blocked/x.txt"));
        EXPECT_FALSE(db.get_file_by_path("later/gone.txt"));
        const auto session = only_session(db);
        EXPECT_EQ(session.files_added, 3);  // the classification's numbers
        EXPECT_EQ(session.files_failed, 2);
        // The size, like files_added, is that of the files chosen for copying, so the 9 and 8
        // bytes that never arrived are included.
        EXPECT_EQ(session.total_size_bytes, 4 + 9 + 8);
        const auto rows = db.get_failed_files(session.id);
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0].file_path, "blocked/x.txt");
        EXPECT_THAT(rows[0].error_message, Not(IsEmpty()));
        EXPECT_EQ(rows[1].file_path, "later/gone.txt");
        // The expected text is built from ENOENT because the wording of system errors differs
        // between platforms.
        EXPECT_EQ(rows[1].error_message, "Cannot read: " + std::generic_category().message(ENOENT))
            << "the real reason, not a stall";
    }
    EXPECT_FALSE(fs::exists(copy_folder() / "later" / "gone.txt"));

    // Clears the way for the folder blocked/; while a file bears that name, the next run would
    // fail on x.txt again.
    fs::remove(copy_folder() / "blocked");
    write("later/gone.txt", "back again");
    ASSERT_TRUE(run("2024-03-01"));
    const auto retry = texts();
    // Failed files got no row in the catalogue, so the next run finds them new, not modified. That
    // is what makes the retry work without a list of its own; ok.txt was recorded and stays
    // unchanged.
    EXPECT_THAT(retry, Contains("New files: 2"));
    EXPECT_THAT(retry, Contains("Unchanged files: 1"));
    // The closing line on failures appears only when there are some, so a clean run ends without
    // it and not with a count of 0.
    EXPECT_THAT(retry, Not(Contains(StartsWith("Files failed"))));
    EXPECT_EQ(read_file(copy_folder() / "blocked" / "x.txt"), "cannot go");
    EXPECT_EQ(read_file(copy_folder() / "later" / "gone.txt"), "back again");
}

}  // namespace
}  // namespace kestrova::test
