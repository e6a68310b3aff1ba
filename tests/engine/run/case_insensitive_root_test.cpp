// A backup root on a file system that ignores the case of names: a real
// exFAT file system mounted through FUSE, as a USB drive would be. Names
// that differ only by case must keep copies of their own.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine/run/catalogue_rebuild.h"
#include "engine/run/name_case.h"
#include "engine/run/prune.h"
#include "tests/engine/run/run_test_fixture.h"
#include "tests/engine/run/trust_test_support.h"
#include "tests/support/test_environment.h"

namespace kestrova::test {
namespace {

namespace fs = std::filesystem;

// The first line a shell command printed; empty when it failed.
std::string output_of(const std::string& command) {
    // Standard error goes to the same file, so a failing command's own message ends up in the test
    // failure. The redirection binds to the last command of an && chain only.
    const fs::path out = make_scratch_dir("command") / "out.txt";
    if (std::system((command + " > '" + out.string() + "' 2>&1").c_str()) != 0) {
        ADD_FAILURE() << command << ": " << read_file(out);
        return {};
    }
    std::ifstream file(out);
    std::string line;
    std::getline(file, line);
    return line;
}

// Builds the drive in layers: an image file, a loop device over it, the mount, and the backup root
// inside the mount. TearDown takes them apart in reverse. GoogleTest calls TearDown even after a
// skip or a fatal failure in SetUp, so device_ and mounted_ record how far the setup came.
class CaseInsensitiveRootTest : public RunTest {
protected:
    void SetUp() override {
        RunTest::SetUp();
        if (!fs::exists("/dev/fuse")) {
            GTEST_SKIP() << "no /dev/fuse here";
        }
        ASSERT_EQ(::geteuid(), 0u) << "mounting the exFAT image needs root";
        const fs::path scratch = make_scratch_dir("exfat");
        const fs::path image = scratch / "drive.img";
        mount_point_ = scratch / "mnt";
        fs::create_directory(mount_point_);
        output_of("truncate -s 64M '" + image.string() + "' && mkfs.exfat '" + image.string() +
                  "'");
        device_ = output_of("losetup -f --show '" + image.string() + "'");
        // output_of fails without ending the test, so the empty name has to stop the setup here
        // before anything is mounted.
        ASSERT_FALSE(device_.empty());
        output_of("mount.exfat-fuse '" + device_ + "' '" + mount_point_.string() + "'");
        mounted_ = true;
        root_ = mount_point_ / "backup";
        fs::create_directory(root_);
    }

    void TearDown() override {
        // The mount goes first, because the file system still uses the loop device until it is
        // unmounted.
        if (mounted_) {
            output_of("umount '" + mount_point_.string() + "'");
        }
        if (!device_.empty()) {
            output_of("losetup -d '" + device_ + "'");
        }
        RunTest::TearDown();
    }

    // Every version of every file restores the bytes its digest names.
    std::map<std::string, std::vector<std::string>> restore_everything() {
        std::map<std::string, std::vector<std::string>> contents;
        auto engine = make_engine(source_);
        for (const auto& file : engine->db().get_all_files(true)) {
            for (const auto& version : engine->db().get_file_versions(file.id)) {
                // A fresh folder for each version keeps one restore from landing on another's
                // file, and one spelling of a name from hiding another.
                const fs::path target = make_scratch_dir("restored");
                EXPECT_TRUE(engine->restore_file(file.relative_path, version.id, target));
                const std::string bytes = read_file(target / file.relative_path);
                EXPECT_EQ(md5_of(bytes), version.md5_hash) << file.relative_path;
                contents[file.relative_path].push_back(bytes);
            }
        }
        engine->close();
        return contents;
    }

    fs::path mount_point_;
    std::string device_;
    bool mounted_ = false;
};

TEST_F(CaseInsensitiveRootTest, NamesThatDifferOnlyByCaseKeepTheirOwnCopies) {
    // Both halves are preconditions: the source must keep case apart, or the pairs below would
    // collapse into one file before the backup even ran.
    EXPECT_TRUE(folder_ignores_case(root_));
    EXPECT_FALSE(folder_ignores_case(source_));

    write_file(source_ / "Case.txt", "upper");
    write_file(source_ / "case.txt", "lower");
    write_file(source_ / "Dir" / "a.txt", "in Dir");
    write_file(source_ / "dir" / "a.txt", "in dir");
    // Here a file collides with a folder, not with another file: on the drive, Foo and foo cannot
    // both exist under their own names.
    write_file(source_ / "Foo", "a file named Foo");
    write_file(source_ / "foo" / "bar.txt", "below the folder foo");
    // The two names differ in one byte, 0x89 against 0xa9, so folding only A to Z would miss the
    // clash.
    write_file(source_ / "\xc3\x89t\xc3\xa9.txt", "accented upper");  // "Été.txt"
    write_file(source_ / "\xc3\xa9t\xc3\xa9.txt", "accented lower");  // "été.txt"
    ASSERT_TRUE(run("2024-03-01"));
    {
        BackupDatabase db(catalogue());
        EXPECT_EQ(db.get_backup_sessions(1).front().files_failed, 0);
    }

    // A same-day change of one of them keeps every earlier copy too.
    write_file(source_ / "case.txt", "lower, changed");
    // With the same date the second run works in the same day's backup, where the earlier copy of
    // case.txt already lies next to that of Case.txt.
    ASSERT_TRUE(run("2024-03-01"));

    using Contents = std::vector<std::string>;
    const auto contents = restore_everything();
    EXPECT_EQ(contents.at("Case.txt"), Contents{"upper"});
    // Versions come newest first. The extra parentheses keep the comma inside the braces from
    // splitting the macro's arguments.
    EXPECT_EQ(contents.at("case.txt"), (Contents{"lower, changed", "lower"}));
    EXPECT_EQ(contents.at("Dir/a.txt"), Contents{"in Dir"});
    EXPECT_EQ(contents.at("dir/a.txt"), Contents{"in dir"});
    EXPECT_EQ(contents.at("Foo"), Contents{"a file named Foo"});
    EXPECT_EQ(contents.at("foo/bar.txt"), Contents{"below the folder foo"});
    EXPECT_EQ(contents.at("\xc3\x89t\xc3\xa9.txt"), Contents{"accented upper"});
    EXPECT_EQ(contents.at("\xc3\xa9t\xc3\xa9.txt"), Contents{"accented lower"});
}

// Folders whose names differ only by case are one folder on such a root,
// spelled as the first copy made it. A copy must lie under its own
// spelling, or a catalogue rebuilt from the copies reads it back under the
// other one.
TEST_F(CaseInsensitiveRootTest, ARebuiltCatalogueReadsEachCopyUnderItsOwnSpelling) {
    struct Case {
        const char* name;
        std::vector<std::vector<const char*>> runs;  // the files each run finds new
    };
    const std::vector<Case> cases = {
        {"in one run", {{"Dir/a.txt", "dir/b.txt", "%_like/q/c", "%_LIKE/q/d"}}},
        {"in two runs of a day", {{"Dir/a.txt", "%_like/q/c"}, {"dir/b.txt", "%_LIKE/q/d"}}},
    };
    for (const Case& test_case : cases) {
        SCOPED_TRACE(test_case.name);
        source_ = make_scratch_dir("source");
        root_ = mount_point_ / make_scratch_dir("case").filename();
        fs::create_directory(root_);
        for (const auto& files : test_case.runs) {
            for (const char* file : files) {
                write_file(source_ / file, file);
            }
            ASSERT_TRUE(run("2024-03-01"));
        }
        // Times as the drive keeps them come back coarser.
        const auto versions = [&] {
            return query_rows(catalogue(),
                              "SELECT f.relative_path, fv.backup_folder, fv.md5_hash "
                              "FROM file_versions fv JOIN files f ON f.id = fv.file_id ORDER BY 1");
        };
        const auto before = versions();
        fs::remove(catalogue());

        ASSERT_EQ(rebuild_catalogue(root_, {}).outcome, RebuildOutcome::rebuilt);
        EXPECT_EQ(versions(), before);
    }
}

// A nested source folder "c" whose copy folder's place holds the outer
// folder's copy of its file "C": the inner run puts its copies apart.
TEST_F(CaseInsensitiveRootTest, ANestedSourceFolderWhosePlaceHoldsAFileOfAnotherCaseIsBackedUp) {
    write_file(source_ / "C", "a file named C");
    ASSERT_TRUE(run("2024-03-01"));
    write_file(source_ / "c" / "x.txt", "in the nested folder");
    {
        auto engine = make_engine(source_ / "c");
        ASSERT_TRUE(engine->run_backup("2024-03-01"));
        engine->close();
    }
    const auto versions = [&] {
        return query_rows(catalogue(),
                          "SELECT f.relative_path, fv.backup_folder, fv.md5_hash "
                          "FROM file_versions fv JOIN files f ON f.id = fv.file_id ORDER BY 1");
    };
    const auto before = versions();
    ASSERT_EQ(before.size(), 2u);
    EXPECT_EQ(restore_everything().at("x.txt"), std::vector<std::string>{"in the nested folder"});
    fs::remove(catalogue());

    ASSERT_EQ(rebuild_catalogue(root_, {}).outcome, RebuildOutcome::rebuilt);
    EXPECT_EQ(versions(), before);
}

// An earlier build wrote "case.txt" over the copy of "Case.txt" on such a
// root: two versions name one copy under two spellings, and removing one
// of them must leave that copy to the other.
TEST_F(CaseInsensitiveRootTest, APruneKeepsACopyNamedUnderAnotherCase) {
    record_version("Case.txt", "upper, overwritten", "2024-03-01", md5_of("upper, overwritten"));
    record_version("case.txt", "lower", "2024-03-01", md5_of("lower"));  // the same file
    record_version("Case.txt", "upper, next day", "2024-03-02", md5_of("upper, next day"));

    BackupDatabase db(catalogue());
    PruneOptions options;
    options.older_than_days = 0;
    options.now = std::chrono::system_clock::now() + std::chrono::hours(1);
    const PruneResult result = prune_backup_root(db, platform::resolved_absolute(root_), options,
                                                 *logging::get(logging::kEngineLogger));
    db.close();
    ASSERT_EQ(result.versions.size(), 1u);
    EXPECT_EQ(result.versions.front().relative_path, "Case.txt");
    EXPECT_EQ(result.copies_deleted, 0u);
    using Contents = std::vector<std::string>;
    const auto contents = restore_everything();
    EXPECT_EQ(contents.at("case.txt"), Contents{"lower"});
    EXPECT_EQ(contents.at("Case.txt"), Contents{"upper, next day"});
}

TEST(NameCase, FoldsTheLettersSuchFileSystemsFold) {
    EXPECT_EQ(fold_name_case("Dir/CASE.txt"), "dir/case.txt");
    EXPECT_EQ(fold_name_case("\xc3\x89t\xc3\xa9"), "\xc3\xa9t\xc3\xa9");  // Été
    // The literal is split before the d because a hex escape takes in every hex digit that
    // follows, and d is one.
    EXPECT_EQ(fold_name_case("\xc5\x81\xc3\xb3"
                             "d\xc5\xba"),
              "\xc5\x82\xc3\xb3"
              "d\xc5\xba");                                             // Łódź
    // The capital sigma changes both of its bytes, ce a3 to cf 83, so folding has to work on whole
    // characters; the small one stays as it is.
    EXPECT_EQ(fold_name_case("\xce\xa3\xcf\x83"), "\xcf\x83\xcf\x83");  // Σσ
    EXPECT_EQ(fold_name_case("\xd0\x96\xd0\x81"), "\xd0\xb6\xd1\x91");  // ЖЁ
    // Invalid bytes pass through unchanged and do not stop the folding: the X after them still
    // becomes x.
    EXPECT_EQ(fold_name_case("bad-\xff\xfe-X"), "bad-\xff\xfe-x");      // bytes that are not UTF-8
}

}  // namespace
}  // namespace kestrova::test
