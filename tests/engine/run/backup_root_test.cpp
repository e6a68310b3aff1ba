// The backup root as the truth about the backup: a drive that goes away
// during a run gets nothing written in its place, a root found at another
// path restores every version, the backup is its owner's alone, and copies
// are read from below the root only.

#include <gmock/gmock.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "engine/run/backup_root_lock.h"
#include "platform/file_system.h"
#include "platform/path_text.h"
#include "tests/engine/run/run_test_fixture.h"

namespace kestrova::test {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAreArray;

constexpr std::time_t kMarch2024 = 1709280000;

mode_t mode_of(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(previous_); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t previous_;
};

class BackupRootTest : public RunTest {
protected:
    // Writes a source file with a modification time a minute after the
    // previous write's.
    void change(const std::string& name, const std::string& content) {
        write_file(source_ / name, content);
        set_modified(source_ / name, kMarch2024 + 60 * ++writes_);
    }

    // Moves the whole backup root to a folder of another name, as a drive
    // mounted elsewhere or a renamed folder would have it.
    void move_root() {
        const fs::path moved = make_scratch_dir("moved-drive") / "backups";
        fs::rename(root_, moved);
        root_ = moved;
    }

    // Every version of `name` restored from the root as it lies now.
    std::vector<std::string> restored_versions(const std::string& name) {
        auto engine = make_engine(source_);
        std::vector<std::string> contents;
        for (const auto& version : engine->db().get_file_versions_by_path(name)) {
            const fs::path target = make_scratch_dir("restored");
            EXPECT_TRUE(engine->restore_file(name, version.id, target)) << version.id;
            std::error_code error;
            contents.push_back(fs::exists(target / name, error) ? read_file(target / name)
                                                                : "<nothing>");
        }
        engine->close();
        return contents;
    }

    int writes_ = 0;
};

// ---- A drive that goes away ----------------------------------------------

TEST_F(BackupRootTest, ADriveGoneDuringTheRunGetsNothingWrittenInItsPlace) {
    for (const std::string name : {"top.txt", "a/one.txt", "a/b/two.txt", "c/three.txt"}) {
        write_file(source_ / name, "content of " + name);
    }
    // The drive goes with the first byte copied: its mount point (here the
    // root's parent) is all that is left.
    auto gone = std::make_shared<std::once_flag>();
    BackupRunOptions options = run_options();
    options.copies_in_flight = 1;
    options.copy_primitive = [gone, root = root_](const CopyStreams& streams, std::string* digest) {
        std::call_once(*gone, [&] {
            std::error_code error;
            for (int attempt = 0; attempt < 10 && fs::exists(root, error); ++attempt) {
                fs::remove_all(root, error);
            }
        });
        return copy_bytes(streams, digest);
    };
    auto engine = std::make_unique<BackupEngine>(catalogue(), source_, root_);
    engine->set_run_options(options);
    engine->run_backup("2024-03-01");
    EXPECT_EQ(engine->failed_files().size(), 4U) << "every copy failed";
    engine->close();
    EXPECT_FALSE(fs::exists(root_)) << "neither the root nor a folder of it was made again";
}

// ---- Nobody else reads the backup ----------------------------------------

TEST_F(BackupRootTest, TheDatedFoldersAndTheCatalogueAreTheOwnersAloneWhateverTheUmask) {
    for (const mode_t mask : {mode_t{0}, mode_t{022}}) {
        SCOPED_TRACE(mask);
        source_ = make_scratch_dir("source");
        root_ = make_scratch_dir("backup-root");
        change("docs/report.txt", "first");
        fs::permissions(source_ / "docs" / "report.txt", fs::perms(0640));
        const ScopedUmask umask(mask);
        ASSERT_TRUE(run("2024-03-01"));
        change("docs/report.txt", "second");
        ASSERT_TRUE(run("2024-03-01")) << "keeps the first copy apart";

        const fs::path dated = platform::resolved_absolute(root_) / "2024-03-01";
        EXPECT_EQ(mode_of(dated), 0700u);
        EXPECT_EQ(mode_of(dated / ".kestrova-versions"), 0700u);
        EXPECT_EQ(mode_of(catalogue()), 0600u);
        EXPECT_EQ(mode_of(BackupRootLock::lock_file_for(root_)), 0600u);
        // The copies keep their own modes.
        EXPECT_EQ(mode_of(copy_folder() / "docs" / "report.txt"), 0640u);
    }
}

TEST_F(BackupRootTest, AnEarlierBuildsCatalogueAndLockBecomeTheOwnersAlone) {
    change("a.txt", "alpha");
    ASSERT_TRUE(run("2024-03-01"));
    for (const fs::path& file : {catalogue(), BackupRootLock::lock_file_for(root_)}) {
        fs::permissions(file, fs::perms(0644));
    }
    ASSERT_TRUE(run("2024-03-02"));
    EXPECT_EQ(mode_of(catalogue()), 0600u);
    EXPECT_EQ(mode_of(BackupRootLock::lock_file_for(root_)), 0600u);
}

// ---- A root found at another path ------------------------------------------

TEST_F(BackupRootTest, EveryVersionRestoresItsOwnBytesAfterTheRootMoved) {
    change("a.txt", "alpha");
    change("sub/b.txt", "beta");
    change("c.txt", "one");
    ASSERT_TRUE(run("2024-03-01"));
    move_root();
    // The same day again: the earlier copy of c.txt, recorded under the old
    // path, must be kept apart before the new one lands on its name.
    change("c.txt", "two");
    ASSERT_TRUE(run("2024-03-01"));
    change("c.txt", "three");
    ASSERT_TRUE(run("2024-03-02"));
    const auto lines = texts();
    EXPECT_THAT(lines, Contains("Files unchanged: 2"));
    EXPECT_THAT(lines, Contains("Kept 1 earlier copy file(s) of this day in " +
                                platform::path_to_utf8(platform::resolved_absolute(root_) /
                                                       "2024-03-01" / ".kestrova-versions")));

    EXPECT_THAT(restored_versions("a.txt"), UnorderedElementsAreArray({"alpha"}));
    EXPECT_THAT(restored_versions("sub/b.txt"), UnorderedElementsAreArray({"beta"}));
    EXPECT_THAT(restored_versions("c.txt"), UnorderedElementsAreArray({"one", "two", "three"}));

    // The Recovery tab's comparison takes a version by its file's id.
    auto engine = make_engine(source_);
    const auto versions = engine->db().get_file_versions_by_path("c.txt");
    const fs::path target = make_scratch_dir("compared");
    EXPECT_TRUE(
        engine->restore_file_by_id(versions.back().file_id, versions.back().id, target, "c.txt"));
    engine->close();
    EXPECT_EQ(read_file(target / "c.txt"), "one");
}

TEST_F(BackupRootTest, ACutOffRunAfterTheMoveLeavesTheRecordedCopiesAlone) {
    // A source file may bear a temporary copy's name; its copy is recorded
    // (by a build whose scan still took such names).
    change("docs/.report.txt.kvtmp-Ab12Cd", "a real file");
    record_version("docs/.report.txt.kvtmp-Ab12Cd", "a real file", "2024-03-01",
                   md5_of("a real file"));
    ASSERT_TRUE(run("2024-03-01"));
    move_root();
    {
        // A run of the same day on the moved root, cut off.
        BackupDatabase db(catalogue());
        db.create_backup_session(
            "2024-03-01", platform::path_to_utf8(platform::resolved_absolute(root_) / "2024-03-01"),
            platform::path_to_utf8(platform::resolved_absolute(source_)));
    }
    ASSERT_TRUE(run("2024-03-02"));
    EXPECT_EQ(read_file(copy_folder("2024-03-01") / "docs" / ".report.txt.kvtmp-Ab12Cd"),
              "a real file");
    EXPECT_THAT(restored_versions("docs/.report.txt.kvtmp-Ab12Cd"),
                UnorderedElementsAreArray({"a real file"}));
}

// ---- Copies come only from the backup ------------------------------------

TEST_F(BackupRootTest, AVersionNamingAFolderOutsideTheRootIsNotRestored) {
    change("other.txt", "backed up");
    ASSERT_TRUE(run("2024-03-01"));
    const fs::path elsewhere = make_scratch_dir("elsewhere");
    write_file(elsewhere / "other.txt", "a file that is not part of the backup");
    const fs::path link_out = root_ / "2024-01-01";
    fs::create_directory_symlink(elsewhere, link_out);
    struct Case {
        const char* name;
        fs::path folder;
    };
    const Case cases[] = {
        {"an absolute folder elsewhere", elsewhere},
        {"a folder that climbs out of the root", root_ / ".." / elsewhere.filename()},
        {"a link inside the root that leads out", link_out},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto engine = make_engine(source_);
        const auto version = engine->db().get_file_versions_by_path("other.txt").front();
        engine->db().move_versions({{version.id, platform::path_to_utf8(c.folder)}});
        texts();
        const fs::path target = make_scratch_dir("out");
        EXPECT_FALSE(engine->restore_file("other.txt", version.id, target));
        engine->close();
        EXPECT_TRUE(fs::is_empty(target)) << "nothing was written";
        EXPECT_THAT(texts(), Contains(HasSubstr("Refused to restore other.txt from ")));
    }
}

}  // namespace
}  // namespace kestrova::test
