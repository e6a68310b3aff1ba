// What a backup run leaves on disk and in the catalogue: the dated layout,
// copies that keep times and permission bits, digests of the copies, and
// the recording rules for same-day runs, shared paths and deletions.

#include <gmock/gmock.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "engine/copy/content_digest.h"
#include "platform/file_system.h"
#include "platform/path_text.h"
#include "tests/engine/run/run_test_fixture.h"

namespace kestrova::test {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;

// Seconds since the epoch, on 1 March 2024. A fixed time keeps the tests independent of the clock,
// and adding to it, as in kMarch2024 + 60, gives a file a later time.
constexpr std::time_t kMarch2024 = 1709280000;

class RunLayoutTest : public RunTest {};

TEST_F(RunLayoutTest, CopiesLandInTheDatedLayoutWithTimesModesAndDigests) {
    write_file(source_ / "Reports" / "q1.txt", "quarter one");
    write_file(source_ / "id_key", "secret");
    fs::permissions(source_ / "id_key", fs::perms::owner_read | fs::perms::owner_write);
    set_modified(source_ / "Reports" / "q1.txt", kMarch2024);
    ASSERT_TRUE(run());

    const fs::path copies = copy_folder();
    const fs::path resolved_root = platform::resolved_absolute(root_);
    for (const auto* name : {"Reports/q1.txt", "id_key"}) {
        const auto original = stat_of(source_ / name);
        const auto copy = stat_of(copies / name);
        EXPECT_EQ(read_file(copies / name), read_file(source_ / name));
        EXPECT_EQ(copy.st_mode, original.st_mode) << name;
        EXPECT_EQ(copy.st_mtim.tv_sec, original.st_mtim.tv_sec) << name;
        EXPECT_EQ(copy.st_mtim.tv_nsec, original.st_mtim.tv_nsec) << name;
    }
    // No temporary files are left beside the copies.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::recursive_directory_iterator(copies)) {
        ++entries;
    }
    EXPECT_EQ(entries, 4u);  // Reports, Reports/q1.txt, id_key, the session's marker

    BackupDatabase db(catalogue());
    const auto session = db.get_backup_sessions().front();
    EXPECT_EQ(session.backup_folder, platform::path_to_utf8(resolved_root / "2024-03-01"));
    const auto versions = db.get_file_versions(db.get_file_by_path("Reports/q1.txt")->id);
    ASSERT_EQ(versions.size(), 1u);
    EXPECT_EQ(versions[0].backup_folder, platform::path_to_utf8(copies));
    EXPECT_EQ(versions[0].file_size_bytes, 11);
    EXPECT_EQ(versions[0].md5_hash, md5_of("quarter one"));
    EXPECT_TRUE(versions[0].is_current);
}

TEST_F(RunLayoutTest, EmptySourceCreatesTheCopyFolderAndFlagsEarlierFilesDeleted) {
    write_file(source_ / "a.txt", "a");
    ASSERT_TRUE(run("2024-03-01"));
    fs::remove(source_ / "a.txt");
    // A source with no files left is a valid run, not an error: it still makes the day's copy
    // folder and flags what is gone.
    ASSERT_TRUE(run("2024-03-02"));
    EXPECT_TRUE(fs::is_directory(copy_folder("2024-03-02")));
    BackupDatabase db(catalogue());
    EXPECT_TRUE(db.get_file_by_path("a.txt")->is_deleted);
    // The copy and the version stay.
    EXPECT_TRUE(fs::exists(copy_folder("2024-03-01") / "a.txt"));
    EXPECT_EQ(db.get_file_versions(db.get_file_by_path("a.txt")->id).size(), 1u);
}

// The day's newest copy takes the layout's place; the earlier one moves to
// a folder of its session (more in same_day_copies_test.cpp).
TEST_F(RunLayoutTest, ASecondRunOnTheSameDayKeepsThatDaysEarlierCopyApart) {
    write_file(source_ / "a.txt", "first");
    set_modified(source_ / "a.txt", kMarch2024);
    ASSERT_TRUE(run());
    write_file(source_ / "a.txt", "second!");
    set_modified(source_ / "a.txt", kMarch2024 + 60);
    ASSERT_TRUE(run());
    EXPECT_EQ(read_file(copy_folder() / "a.txt"), "second!");
    BackupDatabase db(catalogue());
    const auto versions = db.get_file_versions(db.get_file_by_path("a.txt")->id);
    ASSERT_EQ(versions.size(), 2u);
    EXPECT_EQ(versions[0].backup_folder, platform::path_to_utf8(copy_folder()));
    const fs::path kept_folder =
        platform::resolved_absolute(root_) / "2024-03-01" / ".kestrova-versions" /
        ("session-" + std::to_string(versions[1].session_id)) /
        BackupEngine::sanitised_source_path(platform::resolved_absolute(source_));
    EXPECT_EQ(versions[1].backup_folder, platform::path_to_utf8(kept_folder));
    EXPECT_EQ(read_file(kept_folder / "a.txt"), "first");
    EXPECT_TRUE(versions[0].is_current);
    EXPECT_FALSE(versions[1].is_current);
}

// Either way the file is there again; the one back as it was is not copied
// again, and its new version names its earlier copy.
TEST_F(RunLayoutTest, DeletedFileComingBackLosesItsFlagAndIsCopiedOnlyWhenChanged) {
    write_file(source_ / "same.txt", "same");
    write_file(source_ / "changed.txt", "old");
    set_modified(source_ / "same.txt", kMarch2024);
    set_modified(source_ / "changed.txt", kMarch2024);
    ASSERT_TRUE(run("2024-03-01"));
    const fs::path keep = make_scratch_dir("aside");
    fs::rename(source_ / "same.txt", keep / "same.txt");
    fs::rename(source_ / "changed.txt", keep / "changed.txt");
    ASSERT_TRUE(run("2024-03-02"));

    fs::rename(keep / "same.txt", source_ / "same.txt");
    write_file(source_ / "changed.txt", "new content");
    ASSERT_TRUE(run("2024-03-03"));
    EXPECT_THAT(texts(), Contains("Unchanged files: 1"));
    EXPECT_FALSE(fs::exists(copy_folder("2024-03-03") / "same.txt"));
    EXPECT_TRUE(fs::exists(copy_folder("2024-03-03") / "changed.txt"));
    BackupDatabase db(catalogue());
    EXPECT_FALSE(db.get_file_by_path("same.txt")->is_deleted);
    EXPECT_FALSE(db.get_file_by_path("changed.txt")->is_deleted);
    const auto versions = db.get_file_versions(db.get_file_by_path("same.txt")->id);
    ASSERT_EQ(versions.size(), 2U);
    EXPECT_EQ(versions[0].backup_date, "2024-03-03");
    EXPECT_TRUE(versions[0].is_current);
    EXPECT_EQ(versions[0].backup_folder, versions[1].backup_folder);
    EXPECT_EQ(versions[0].md5_hash, versions[1].md5_hash);
}

TEST_F(RunLayoutTest, TwoSourcesShareTheRowOfACommonRelativePath) {
    const fs::path other = make_scratch_dir("other-source");
    write_file(source_ / "desktop.ini", "first source");
    write_file(other / "desktop.ini", "second source");
    ASSERT_TRUE(run());
    auto engine = make_engine(other);
    ASSERT_TRUE(engine->run_backup("2024-03-01"));
    engine->close();

    BackupDatabase db(catalogue());
    const auto versions = db.get_file_versions(db.get_file_by_path("desktop.ini")->id);
    ASSERT_EQ(versions.size(), 2u);
    EXPECT_NE(versions[0].backup_folder, versions[1].backup_folder);
    for (const auto& version : versions) {
        const auto copy = platform::path_from_utf8(version.backup_folder) / "desktop.ini";
        EXPECT_EQ(version.md5_hash, md5_of(read_file(copy)));
    }
}

TEST_F(RunLayoutTest, AStalledCopyLeavesNoPartialFileAndIsNotRecorded) {
    write_file(source_ / "slow.bin", std::string(4096, 'x'));
    auto engine = make_engine(source_);
    BackupRunOptions options = engine->run_options();
    options.copy_stall_timeout_seconds = 0.2;
    // Writes a little, then hangs well past the stall limit.
    options.copy_primitive = [](const CopyStreams& streams, std::string*) {
        std::error_code ignored;
        streams.destination.write_all("part", 4, ignored);
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        return std::string("gave up");
    };
    engine->set_run_options(options);
    ASSERT_TRUE(engine->run_backup("2024-03-01"));
    const auto lines = texts();
    EXPECT_THAT(lines, Contains("Skipped (stalled): slow.bin"));
    // The indexing step works on the files that were copied. The only file stalled, so it has
    // nothing to do and gives the same line as a run without changes.
    EXPECT_THAT(lines, Contains("No files to index (all files unchanged)"));
    EXPECT_FALSE(fs::exists(copy_folder() / "slow.bin"));
    EXPECT_FALSE(engine->db().get_file_by_path("slow.bin"));
    ASSERT_EQ(engine->failed_files().size(), 1u);
    EXPECT_EQ(engine->failed_files()[0].error, "Copy stalled");
    engine->close();
}

// The next file is copied while the run still waits on a hanging one, and
// the lines still come in file order.
TEST_F(RunLayoutTest, AStalledCopyDoesNotHoldUpTheFilesAfterIt) {
    // The walk takes a folder's own files before its subfolders.
    write_file(source_ / "hangs.bin", std::string(4096, 'x'));
    write_file(source_ / "later" / "fine.txt", "fine");
    auto engine = make_engine(source_);
    BackupRunOptions options = engine->run_options();
    options.copy_stall_timeout_seconds = 0.3;
    // One place is taken by the hanging copy and the other lets fine.txt through; with a single
    // place it would have to wait for the stall limit.
    options.copies_in_flight = 2;
    // Atomic because a copy thread sets it and the test's thread reads it.
    std::atomic<bool> later_copied_during_hang = false;
    options.copy_primitive = [&](const CopyStreams& streams, std::string* digest) {
        if (streams.source_size != 4096) {
            later_copied_during_hang = true;
            return copy_bytes(streams, digest);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        return std::string("gave up");
    };
    engine->set_run_options(options);
    ASSERT_TRUE(engine->run_backup("2024-03-01"));
    EXPECT_TRUE(later_copied_during_hang);

    const auto lines = texts();
    // A line that is missing gets the index lines.size(). The comparisons below form a chain whose
    // last link is less than that size, so together they prove that all three lines exist as well
    // as their order.
    const auto at = [&](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) - lines.begin();
    };
    // A stalled file does not count as progress: one of two files gives 1/2 and 50. That line
    // comes after the skip although fine.txt need not wait for the hanging copy.
    EXPECT_LT(at("Skipped (stalled): hangs.bin"), at("PROGRESS:1/2:50"));
    EXPECT_LT(at("PROGRESS:1/2:50"),
              at("Builtin copy completed: 1/2 files (1 skipped due to stall)"));
    EXPECT_LT(at("Builtin copy completed: 1/2 files (1 skipped due to stall)"),
              static_cast<std::ptrdiff_t>(lines.size()));
    EXPECT_EQ(read_file(copy_folder() / "later" / "fine.txt"), "fine");
    EXPECT_FALSE(fs::exists(copy_folder() / "hangs.bin"));
    engine->close();
}

// A file that another program rewrites after the scan and before its copy:
// the version records the size of the bytes its copy holds, as its digest
// does, and the scanned time, so that the next run copies the file again.
TEST_F(RunLayoutTest, AFileRewrittenBeforeItsCopyIsRecordedWithTheCopysSize) {
    write_file(source_ / "doc.txt", "short");
    const std::string longer = "rewritten meanwhile, and longer";
    auto engine = make_engine(source_);
    BackupRunOptions options = engine->run_options();
    options.copy_primitive = [&](const CopyStreams& streams, std::string* digest) {
        write_file(source_ / "doc.txt", longer);  // in place: the open file sees it
        return copy_bytes(streams, digest);
    };
    engine->set_run_options(options);
    ASSERT_TRUE(engine->run_backup("2024-03-01"));
    const auto versions = engine->db().get_file_versions_by_path("doc.txt");
    ASSERT_EQ(versions.size(), 1u);
    EXPECT_EQ(read_file(copy_folder() / "doc.txt"), longer);
    EXPECT_EQ(versions[0].file_size_bytes, static_cast<std::int64_t>(longer.size()));
    EXPECT_EQ(versions[0].md5_hash, md5_of(longer));
    engine->close();

    ASSERT_TRUE(run("2024-03-02"));
    BackupDatabase db(catalogue());
    EXPECT_EQ(db.get_backup_sessions(1).front().files_modified, 1);
}

}  // namespace
}  // namespace kestrova::test
