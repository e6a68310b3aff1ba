// Restoring a stored version: where it lands, what it keeps, every refusal,
// and that a restore never harms the current file or leaves its target
// folder.

#include <gmock/gmock.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/path_text.h"
#include "tests/engine/run/run_test_fixture.h"
#include "tests/support/sparse_file.h"

namespace kestrova::test {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

constexpr std::time_t kMarch2024 = 1709280000;

class RestoreTest : public RunTest {
protected:
    void SetUp() override {
        RunTest::SetUp();
        write_file(source_ / "Reports" / "2024" / "q1.txt", "quarter one");
        write_file(source_ / "other.txt", "other");
        fs::permissions(source_ / "Reports" / "2024" / "q1.txt",
                        fs::perms::owner_read | fs::perms::owner_write);
        set_modified(source_ / "Reports" / "2024" / "q1.txt", kMarch2024);
        ASSERT_TRUE(run());
        engine_ = make_engine(source_);
        texts();
    }

    void TearDown() override {
        engine_->close();
        RunTest::TearDown();
    }

    FileVersion current_version(const std::string& relative_path) {
        const auto file = engine_->db().get_file_by_path(relative_path);
        EXPECT_TRUE(file);
        return engine_->db().get_file_versions(file->id).front();
    }

    std::unique_ptr<BackupEngine> engine_;
};

TEST_F(RestoreTest, RestoreRecreatesFoldersAndKeepsTimesAndModes) {
    const fs::path target = make_scratch_dir("out");
    const auto version = current_version("Reports/2024/q1.txt");
    ASSERT_TRUE(engine_->restore_file("Reports/2024/q1.txt", version.id, target));

    const fs::path restored = target / "Reports" / "2024" / "q1.txt";
    EXPECT_EQ(read_file(restored), "quarter one");
    struct stat info {};
    ASSERT_EQ(::stat(restored.c_str(), &info), 0);
    EXPECT_EQ(info.st_mtim.tv_sec, kMarch2024);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_THAT(texts(), ElementsAre("Restored: Reports/2024/q1.txt -> " +
                                     platform::path_to_utf8(restored)));
    // Nothing else was written into the target folder.
    EXPECT_EQ(
        std::distance(fs::recursive_directory_iterator(target), fs::recursive_directory_iterator()),
        3);
}

TEST_F(RestoreTest, RestoreIntoTheSourceOverwritesTheCurrentFile) {
    write_file(source_ / "other.txt", "edited since");
    const auto version = current_version("other.txt");
    ASSERT_TRUE(engine_->restore_file_by_id(version.file_id, version.id, source_, "other.txt"));
    EXPECT_EQ(read_file(source_ / "other.txt"), "other");
}

TEST_F(RestoreTest, UnknownFilesAndVersionsAreRefused) {
    const fs::path target = make_scratch_dir("out");
    const auto q1 = current_version("Reports/2024/q1.txt");
    const auto other = current_version("other.txt");

    EXPECT_FALSE(engine_->restore_file("missing.txt", q1.id, target));
    // A version that exists but belongs to another file does not match.
    EXPECT_FALSE(engine_->restore_file("Reports/2024/q1.txt", other.id, target));
    EXPECT_FALSE(engine_->restore_file_by_id(q1.file_id, other.id, target, "Reports/2024/q1.txt"));
    EXPECT_THAT(texts(), ElementsAre("File not found: missing.txt",
                                     "Version not found: " + std::to_string(other.id),
                                     "Version not found: file_id=" + std::to_string(q1.file_id) +
                                         ", version_id=" + std::to_string(other.id)));
    EXPECT_TRUE(fs::is_empty(target));
}

TEST_F(RestoreTest, AMissingStoredCopyIsReported) {
    const auto version = current_version("other.txt");
    const fs::path stored = platform::path_from_utf8(version.backup_folder) / "other.txt";
    fs::remove(stored);
    EXPECT_FALSE(engine_->restore_file("other.txt", version.id, make_scratch_dir("out")));
    EXPECT_THAT(texts(), ElementsAre("Backup file not found: " + platform::path_to_utf8(stored)));
}

// The catalogue may come from a shared folder: a relative path that climbs
// out of the target folder or is absolute must never be written.
TEST_F(RestoreTest, RelativePathsThatLeaveTheTargetFolderAreRefused) {
    const fs::path base = make_scratch_dir("escape");
    const fs::path target = base / "target";
    fs::create_directories(target);
    const fs::path stored_folder = make_scratch_dir("stored");
    write_file(stored_folder / "evil.txt", "payload");
    write_file(base / "victim.txt", "untouched");

    const std::vector<std::string> bad_paths = {"../victim.txt", "sub/../../victim.txt",
                                                platform::path_to_utf8(base / "victim.txt")};
    std::vector<FileEntry> entries;
    for (const auto& path : bad_paths) {
        entries.push_back({path, platform::path_to_utf8(stored_folder / "evil.txt"), 7,
                           "2024-03-01T00:00:00", std::nullopt});
    }
    const auto session = engine_->db().create_backup_session("2024-03-01", "/x", "/y");
    engine_->db().batch_add_files(entries, session);

    for (const auto& path : bad_paths) {
        SCOPED_TRACE(path);
        const auto version = current_version(path);
        EXPECT_FALSE(engine_->restore_file(path, version.id, target));
        EXPECT_FALSE(engine_->restore_file_by_id(version.file_id, version.id, target, path));
        const auto lines = texts();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_THAT(lines[0], StartsWith("Failed to restore file: "));
    }
    EXPECT_EQ(read_file(base / "victim.txt"), "untouched");
    EXPECT_TRUE(fs::is_empty(target));
}

TEST_F(RestoreTest, AFailedRestoreLeavesTheCurrentFileAsItWas) {
    const auto version = current_version("other.txt");
    // The stored copy can no longer be read as a file.
    const fs::path stored = platform::path_from_utf8(version.backup_folder) / "other.txt";
    fs::remove(stored);
    fs::create_directories(stored / "inside");
    write_file(source_ / "other.txt", "current work");

    EXPECT_FALSE(engine_->restore_file("other.txt", version.id, source_));
    EXPECT_THAT(texts(), Contains(StartsWith("Failed to restore file: ")));
    EXPECT_EQ(read_file(source_ / "other.txt"), "current work");
    // No temporary file is left beside it.
    for (const auto& entry : fs::directory_iterator(source_)) {
        EXPECT_THAT(entry.path().filename().string(), ::testing::Not(StartsWith(".other.txt")));
    }
}

// A stored copy that no longer holds what was backed up (a failing drive,
// a bit flipped) must not replace the user's current file.
TEST_F(RestoreTest, ADamagedStoredCopyIsNotRestoredAndTheCurrentFileStays) {
    write_file(source_ / "other.txt", "current work");
    const auto version = current_version("other.txt");
    ASSERT_EQ(version.md5_hash, md5_of("other"));
    const fs::path stored = platform::path_from_utf8(version.backup_folder) / "other.txt";
    write_file(stored, "0ther");  // same size, other bytes

    EXPECT_FALSE(engine_->restore_file_by_id(version.file_id, version.id, source_, "other.txt"));
    EXPECT_EQ(engine_->last_restore_outcome(), RestoreOutcome::damaged_copy);
    EXPECT_THAT(texts(), ElementsAre("The stored copy of other.txt is damaged (its digest does "
                                     "not match the catalogue)"));
    EXPECT_EQ(read_file(source_ / "other.txt"), "current work");
    EXPECT_THAT(temporary_copies_below(source_), IsEmpty());

    // Other failures are told apart from a damaged copy.
    EXPECT_FALSE(engine_->restore_file("other.txt", version.id + 1000, source_));
    EXPECT_EQ(engine_->last_restore_outcome(), RestoreOutcome::failed);

    write_file(stored, "other");
    EXPECT_TRUE(engine_->restore_file("other.txt", version.id, source_));
    EXPECT_EQ(engine_->last_restore_outcome(), RestoreOutcome::restored);
    EXPECT_EQ(read_file(source_ / "other.txt"), "other");

    // A version recorded without a digest has nothing to be checked against.
    record_version("unchecked.txt", "as stored", "2024-03-05", std::nullopt);
    const auto unchecked = current_version("unchecked.txt");
    const fs::path target = make_scratch_dir("out");
    EXPECT_TRUE(engine_->restore_file("unchecked.txt", unchecked.id, target));
    EXPECT_EQ(read_file(target / "unchecked.txt"), "as stored");
}

// A restore cut off midway leaves its temporary file in the user's folder;
// the next restore into that folder removes such leftovers, but only of our
// own name form and only once no copy can still be writing them.
TEST_F(RestoreTest, ARestoreRemovesItsOwnOldLeftoversInTheFolderItRestoresInto) {
    const fs::path target = make_scratch_dir("out");
    const fs::path folder = target / "Reports" / "2024";
    struct Entry {
        fs::path file;
        bool old;
        bool removed;
    };
    const std::vector<Entry> entries = {
        {folder / ".q1.txt.kvtmp-Ab12Cd", true, true},
        {folder / ".plan.ods.kvtmp-Zz9Yy8", true, true},
        {folder / ".q1.txt.kvtmp-Fr35h1", false, false},  // may be a copy under way
        {folder / ".q1.txt.kvtmp-12345", true, false},    // not our form
        {folder / "notes.txt", true, false},
        {target / ".q2.txt.kvtmp-Ab12Cd", true, false},  // not the folder restored into
    };
    for (const Entry& entry : entries) {
        write_file(entry.file, "left");
        if (entry.old) {
            fs::last_write_time(entry.file,
                                fs::file_time_type::clock::now() - std::chrono::minutes(2));
        }
    }
    const auto version = current_version("Reports/2024/q1.txt");
    ASSERT_TRUE(engine_->restore_file("Reports/2024/q1.txt", version.id, target));
    for (const Entry& entry : entries) {
        EXPECT_EQ(fs::exists(entry.file), !entry.removed) << entry.file;
    }
    EXPECT_THAT(texts(), Contains("Removed the temporary file of an unfinished restore: " +
                                  platform::path_to_utf8(folder / ".q1.txt.kvtmp-Ab12Cd")));
    EXPECT_EQ(read_file(folder / "q1.txt"), "quarter one");
}

// A virtual disk of many GiB with little written takes the room of its data
// in the backup and again where it is restored, with the same bytes.
TEST_F(RestoreTest, ASparseFileKeepsItsHolesInTheBackupAndTheRestore) {
    constexpr std::uint64_t kMiB = 1024 * 1024;
    make_sparse_file(source_ / "disk.img", 256 * kMiB,
                     {{0, "boot"}, {128 * kMiB, std::string(4096, 'x')}});
    ASSERT_TRUE(run("2024-03-02"));
    const auto version = current_version("disk.img");
    const fs::path stored = platform::path_from_utf8(version.backup_folder) / "disk.img";
    EXPECT_LE(allocated_bytes(stored), kMiB);
    EXPECT_TRUE(same_bytes(stored, source_ / "disk.img"));
    auto logger = logging::get(logging::kEngineLogger);
    EXPECT_EQ(version.md5_hash, calculate_md5(source_ / "disk.img", *logger, DigestLimits{600.0}));

    const fs::path target = make_scratch_dir("out");
    ASSERT_TRUE(engine_->restore_file("disk.img", version.id, target));
    EXPECT_LE(allocated_bytes(target / "disk.img"), kMiB);
    EXPECT_TRUE(same_bytes(target / "disk.img", source_ / "disk.img"));
}

TEST_F(RestoreTest, EachVersionOfASharedPathComesFromItsOwnSource) {
    const fs::path second = make_scratch_dir("second-source");
    write_file(second / "other.txt", "from the second source");
    auto engine = make_engine(second);
    ASSERT_TRUE(engine->run_backup("2024-03-01"));
    engine->close();

    const auto file = engine_->db().get_file_by_path("other.txt");
    for (const auto& version : engine_->db().get_file_versions(file->id)) {
        const fs::path target = make_scratch_dir("out");
        ASSERT_TRUE(engine_->restore_file("other.txt", version.id, target));
        const auto copy = platform::path_from_utf8(version.backup_folder) / "other.txt";
        EXPECT_EQ(read_file(target / "other.txt"), read_file(copy));
    }
}

}  // namespace
}  // namespace kestrova::test
