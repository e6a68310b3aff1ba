// Restoring a stored version: where it lands, what it keeps, every refusal,
// and that a restore never harms the current file or leaves its target
// folder.

#include <gmock/gmock.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/file_system.h"
#include "tests/engine/run/run_test_fixture.h"

namespace kestrova::test {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::ElementsAre;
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
    EXPECT_THAT(texts(),
                ElementsAre("Restored: Reports/2024/q1.txt -> " + platform::path_text(restored)));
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
    const fs::path stored = platform::path_from_text(version.backup_folder) / "other.txt";
    fs::remove(stored);
    EXPECT_FALSE(engine_->restore_file("other.txt", version.id, make_scratch_dir("out")));
    EXPECT_THAT(texts(), ElementsAre("Backup file not found: " + platform::path_text(stored)));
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
                                                platform::path_text(base / "victim.txt")};
    std::vector<FileEntry> entries;
    for (const auto& path : bad_paths) {
        entries.push_back({path, platform::path_text(stored_folder / "evil.txt"), 7,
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
    const fs::path stored = platform::path_from_text(version.backup_folder) / "other.txt";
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
        const auto copy = platform::path_from_text(version.backup_folder) / "other.txt";
        EXPECT_EQ(read_file(target / "other.txt"), read_file(copy));
    }
}

}  // namespace
}  // namespace kestrova::test
