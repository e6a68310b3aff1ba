// Several runs on one day share the day's source copy folder. A file copied
// again later that day must not take the earlier version's copy with it:
// every version restores its own bytes, the newest copy stays where the
// layout puts it, and an earlier copy that cannot be kept is not written
// over.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "engine/copy/content_digest.h"
#include "platform/file_system.h"
#include "platform/path_text.h"
#include "tests/engine/run/run_test_fixture.h"

namespace kestrova::test {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

constexpr std::time_t kMarch2024 = 1709280000;
constexpr const char* kDate = "2024-03-01";

class SameDayCopiesTest : public RunTest {
protected:
    // Writes a source file with a modification time a minute after the
    // previous write's; answers that time.
    std::time_t change(const std::string& name, const std::string& content) {
        write_file(source_ / name, content);
        const std::time_t modified = kMarch2024 + 60 * ++writes_;
        set_modified(source_ / name, modified);
        return modified;
    }

    fs::path kept_folder(std::int64_t session_id) const {
        return platform::resolved_absolute(root_) / kDate / ".kestrova-versions" /
               ("session-" + std::to_string(session_id)) /
               BackupEngine::sanitised_source_path(platform::resolved_absolute(source_));
    }

    std::vector<FileVersion> versions_of(const std::string& name) {
        BackupDatabase db(catalogue());
        return db.get_file_versions_by_path(name);
    }

    // Restores every version of `name`, newest first, and answers the
    // contents; each must match the digest recorded with it.
    std::vector<std::string> restored_versions(const std::string& name) {
        auto engine = make_engine(source_);
        std::vector<std::string> contents;
        for (const auto& version : engine->db().get_file_versions_by_path(name)) {
            const fs::path target = make_scratch_dir("restored");
            EXPECT_TRUE(engine->restore_file(name, version.id, target)) << version.id;
            contents.push_back(read_file(target / name));
            EXPECT_EQ(version.md5_hash, md5_of(contents.back())) << version.id;
        }
        engine->close();
        return contents;
    }

    int writes_ = 0;
};

TEST_F(SameDayCopiesTest, EachVersionOfTheDayRestoresItsOwnContent) {
    struct Case {
        const char* name;
        std::vector<std::string> contents;  // of the source file at each run
        bool hard_links;                    // the backup's file system makes them
    };
    const std::vector<Case> cases = {
        {"two runs", {"first", "second, longer"}, true},
        {"three runs, the last of the same size", {"one", "two, longer", "two, LONGER"}, true},
        {"three runs where no hard link can be made", {"one", "two, longer", "two, LONGER"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        source_ = make_scratch_dir("source");
        root_ = make_scratch_dir("backup-root");
        BackupRunOptions options = run_options();
        if (!c.hard_links) {
            options.make_hard_link = [](const fs::path&, const fs::path&, std::error_code& error) {
                error = std::make_error_code(std::errc::operation_not_permitted);
            };
        }
        // What R/D/S/F was after each run, before the next one wrote it.
        std::vector<ino_t> copy_inodes;
        std::vector<std::time_t> times;
        for (const auto& content : c.contents) {
            times.push_back(change("doc.txt", content));
            ASSERT_TRUE(run(kDate, {}, options));
            copy_inodes.push_back(stat_of(copy_folder() / "doc.txt").st_ino);
        }

        EXPECT_EQ(read_file(copy_folder() / "doc.txt"), c.contents.back());
        const std::vector<std::string> newest_first(c.contents.rbegin(), c.contents.rend());
        EXPECT_EQ(restored_versions("doc.txt"), newest_first);

        const auto versions = versions_of("doc.txt");
        ASSERT_EQ(versions.size(), c.contents.size());
        EXPECT_EQ(versions.front().backup_folder, platform::path_to_utf8(copy_folder()));
        for (std::size_t i = 1; i < versions.size(); ++i) {
            const std::size_t run_index = versions.size() - 1 - i;
            SCOPED_TRACE(run_index);
            const fs::path folder = kept_folder(versions[i].session_id);
            EXPECT_EQ(versions[i].backup_folder, platform::path_to_utf8(folder));
            // The very file that run wrote where the system allows it, else
            // a copy of it with its time.
            const auto kept = stat_of(folder / "doc.txt");
            EXPECT_EQ(kept.st_ino == copy_inodes[run_index], c.hard_links);
            EXPECT_EQ(kept.st_mtim.tv_sec, times[run_index]);
            EXPECT_EQ(kept.st_nlink, 1U) << "no other name writes into it";
        }
        EXPECT_THAT(temporary_copies_below(root_), IsEmpty());
    }
}

TEST_F(SameDayCopiesTest, AFileThatDidNotChangeKeepsItsCopyAndVersion) {
    change("same.txt", "same");
    change("edited.txt", "before");
    ASSERT_TRUE(run(kDate));
    const auto same_copy = stat_of(copy_folder() / "same.txt");
    const auto same_before = versions_of("same.txt");
    ASSERT_EQ(same_before.size(), 1U);

    // Nothing to copy: nothing kept.
    ASSERT_TRUE(run(kDate));
    EXPECT_FALSE(fs::exists(platform::resolved_absolute(root_) / kDate / ".kestrova-versions"));

    change("edited.txt", "after");
    texts();
    ASSERT_TRUE(run(kDate));
    EXPECT_THAT(texts(), Contains("Kept 1 earlier copy file(s) of this day in " +
                                  platform::path_to_utf8(platform::resolved_absolute(root_) /
                                                         kDate / ".kestrova-versions")));
    const auto same_copy_after = stat_of(copy_folder() / "same.txt");
    EXPECT_EQ(same_copy_after.st_ino, same_copy.st_ino);
    EXPECT_EQ(same_copy_after.st_nlink, 1U);
    const auto same_after = versions_of("same.txt");
    ASSERT_EQ(same_after.size(), 1U);
    EXPECT_EQ(same_after[0].id, same_before[0].id);
    EXPECT_EQ(same_after[0].backup_folder, same_before[0].backup_folder);
    EXPECT_FALSE(fs::exists(kept_folder(same_before[0].session_id) / "same.txt"));
    EXPECT_EQ(restored_versions("edited.txt"), (std::vector<std::string>{"after", "before"}));
}

TEST_F(SameDayCopiesTest, AnEarlierCopyThatCannotBeKeptIsNotWrittenOver) {
    change("doc.txt", "earlier");
    ASSERT_TRUE(run(kDate));
    const ino_t earlier_copy = stat_of(copy_folder() / "doc.txt").st_ino;
    const auto earlier = versions_of("doc.txt");
    ASSERT_EQ(earlier.size(), 1U);

    // A file where the kept copies' folder belongs: no folder is made there.
    const fs::path blocker = platform::resolved_absolute(root_) / kDate / ".kestrova-versions";
    write_file(blocker, "in the way");
    change("doc.txt", "later");
    change("new.txt", "new");
    texts();
    auto engine = make_engine(source_);
    ASSERT_TRUE(engine->run_backup(kDate));
    ASSERT_EQ(engine->failed_files().size(), 1U);
    EXPECT_EQ(engine->failed_files()[0].path, "doc.txt");
    EXPECT_EQ(engine->failed_files()[0].error, "Earlier copy not kept");
    const auto session = engine->db().get_backup_sessions().front();
    EXPECT_EQ(session.status, kStatusCompleted);
    EXPECT_EQ(session.files_failed, 1);
    engine->close();
    const auto lines = texts();
    EXPECT_THAT(lines,
                Contains(StartsWith("Cannot keep the earlier copy of doc.txt, so it is not copied "
                                    "again: ")));
    EXPECT_THAT(lines, Contains("PROGRESS:1/1:100")) << "only new.txt was copied";
    EXPECT_THAT(lines, Contains("Files failed: 1"));

    EXPECT_EQ(read_file(copy_folder() / "doc.txt"), "earlier");
    EXPECT_EQ(stat_of(copy_folder() / "doc.txt").st_ino, earlier_copy);
    EXPECT_EQ(read_file(copy_folder() / "new.txt"), "new");
    const auto after = versions_of("doc.txt");
    ASSERT_EQ(after.size(), 1U);
    EXPECT_EQ(after[0].id, earlier[0].id);
    EXPECT_EQ(after[0].backup_folder, earlier[0].backup_folder);
    EXPECT_EQ(restored_versions("doc.txt"), (std::vector<std::string>{"earlier"}));

    // With the way clear, the next run keeps the earlier copy and copies.
    fs::remove(blocker);
    ASSERT_TRUE(run(kDate));
    EXPECT_EQ(restored_versions("doc.txt"), (std::vector<std::string>{"later", "earlier"}));
}

TEST_F(SameDayCopiesTest, AnotherFileAtTheKeptNameIsNeverWrittenOver) {
    change("doc.txt", "earlier");
    ASSERT_TRUE(run(kDate));
    // What a catalogue that lost its sessions left: session numbers started
    // again, and the kept name of this session already holds another copy.
    write_file(kept_folder(1) / "doc.txt", "another version's copy");
    change("doc.txt", "later");
    texts();
    ASSERT_TRUE(run(kDate));
    EXPECT_THAT(texts(), Contains(StartsWith("Cannot keep the earlier copy of doc.txt, so it is "
                                             "not copied again: another file already has")));
    EXPECT_EQ(read_file(kept_folder(1) / "doc.txt"), "another version's copy");
    EXPECT_EQ(restored_versions("doc.txt"), (std::vector<std::string>{"earlier"}));
}

// A catalogue written before the earlier copies were kept may hold two
// versions of one day that name one copy, the earlier one's content lost
// already. Both move with the copy: neither names other content than it
// did.
TEST_F(SameDayCopiesTest, VersionsThatAlreadySharedACopyMoveWithIt) {
    change("doc.txt", "first");
    ASSERT_TRUE(run(kDate));
    const std::string second = "second, longer";
    const std::time_t second_time = change("doc.txt", second);
    std::int64_t second_session = 0;
    {
        // What a second run of the day used to leave.
        write_file(copy_folder() / "doc.txt", second);
        set_modified(copy_folder() / "doc.txt", second_time);
        auto engine = make_engine(source_);
        std::error_code error;
        const auto scanned = engine->_parse_file_info(source_ / "doc.txt", error);
        ASSERT_TRUE(scanned) << error.message();
        BackupDatabase& db = engine->db();
        second_session = db.create_backup_session(
            kDate, platform::path_to_utf8(platform::resolved_absolute(root_) / kDate),
            platform::path_to_utf8(platform::resolved_absolute(source_)));
        db.add_or_update_file("doc.txt", second_session, platform::path_to_utf8(copy_folder()),
                              scanned->size, scanned->modified, md5_of(second));
        db.complete_backup_session(second_session, {});
        engine->close();
    }

    change("doc.txt", "third, longer still");
    ASSERT_TRUE(run(kDate));
    const auto versions = versions_of("doc.txt");
    ASSERT_EQ(versions.size(), 3U);
    EXPECT_EQ(versions[0].backup_folder, platform::path_to_utf8(copy_folder()));
    EXPECT_EQ(versions[1].session_id, second_session);
    for (const std::size_t i : {1U, 2U}) {
        EXPECT_EQ(versions[i].backup_folder, platform::path_to_utf8(kept_folder(second_session)));
    }
    EXPECT_EQ(read_file(copy_folder() / "doc.txt"), "third, longer still");
    EXPECT_EQ(read_file(kept_folder(second_session) / "doc.txt"), second);
}

// ---- The mirror tool, which writes an existing copy in place -----------

class SameDayMirrorToolTest : public SameDayCopiesTest {
protected:
    void SetUp() override {
        SameDayCopiesTest::SetUp();
        const fs::path bin = make_scratch_dir("bin");
        fs::copy_file(fs::path(KESTROVA_RUN_FAKE_TOOLS_DIR) / "robocopy_copies_in_place.sh",
                      bin / "robocopy");
        fs::permissions(bin / "robocopy", fs::perms::owner_all);
        saved_path_ = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
        ::setenv("PATH", (bin.string() + ":" + saved_path_).c_str(), 1);
    }

    void TearDown() override {
        ::setenv("PATH", saved_path_.c_str(), 1);
        SameDayCopiesTest::TearDown();
    }

    // A run that hands its copies to the mirror tool first, as on Windows.
    bool run(const std::string& date) {
        BackupRunOptions options = run_options();
        options.use_mirror_tool = true;
        return SameDayCopiesTest::run(date, {}, std::move(options));
    }

    std::string saved_path_;
};

// A run cut off while it kept an earlier copy leaves the second name, and
// perhaps the versions moved to it; the next run must still not write
// through R/D/S/F into the kept copy.
TEST_F(SameDayMirrorToolTest, EveryVersionSurvivesTheToolAfterRunsCutOffWhileKeeping) {
    struct Case {
        const char* name;
        bool second_name_made;
        bool versions_moved;
    };
    const Case cases[] = {
        {"nothing cut off", false, false},
        {"cut off after the second name was made", true, false},
        {"cut off after the versions moved", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        source_ = make_scratch_dir("source");
        root_ = make_scratch_dir("backup-root");
        change("doc.txt", "first");
        ASSERT_TRUE(run(kDate));
        const auto first = versions_of("doc.txt").front();
        const fs::path kept = kept_folder(first.session_id) / "doc.txt";
        if (c.second_name_made) {
            fs::create_directories(kept.parent_path());
            fs::create_hard_link(copy_folder() / "doc.txt", kept);
        }
        if (c.versions_moved) {
            BackupDatabase db(catalogue());
            db.move_versions({{first.id, platform::path_to_utf8(kept.parent_path())}});
        }

        change("doc.txt", "second, longer");
        texts();
        ASSERT_TRUE(run(kDate));
        EXPECT_THAT(texts(), Contains("Robocopy completed (exit code: 1)"));
        EXPECT_EQ(read_file(copy_folder() / "doc.txt"), "second, longer");
        EXPECT_EQ(restored_versions("doc.txt"),
                  (std::vector<std::string>{"second, longer", "first"}));
        EXPECT_EQ(versions_of("doc.txt").back().backup_folder,
                  platform::path_to_utf8(kept.parent_path()));
    }
}

// The tool mirrors the whole tree, so the day's first run leaves a copy of
// every file, most of which no version names. A file then rewritten to the
// same size within the same second looks the same to the tool, which kept
// that stale copy: the run recorded it as the new version, and later runs
// saw nothing to copy.
TEST_F(SameDayMirrorToolTest, ACopyNoVersionNamesIsWrittenAgainByTheTool) {
    const std::time_t modified = change("doc.txt", "the first bytes");
    ASSERT_TRUE(run("2024-02-29"));
    change("new.txt", "new on the day, so the tool runs and copies doc.txt too");
    ASSERT_TRUE(run(kDate));
    ASSERT_TRUE(fs::exists(copy_folder() / "doc.txt"));

    write_file(source_ / "doc.txt", "other, as long!");
    const timespec times[2] = {{modified, 0}, {modified, 628}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (source_ / "doc.txt").c_str(), times, 0), 0);
    ASSERT_TRUE(run(kDate));
    EXPECT_EQ(read_file(copy_folder() / "doc.txt"), "other, as long!");
    EXPECT_EQ(restored_versions("doc.txt"),
              (std::vector<std::string>{"other, as long!", "the first bytes"}));
}

TEST_F(SameDayMirrorToolTest, TheToolDoesNotRunWhenAnEarlierCopyCannotBeKept) {
    change("doc.txt", "earlier");
    ASSERT_TRUE(run(kDate));
    write_file(platform::resolved_absolute(root_) / kDate / ".kestrova-versions", "in the way");
    change("doc.txt", "later");
    change("new.txt", "new");
    texts();
    ASSERT_TRUE(run(kDate));
    const auto lines = texts();
    EXPECT_THAT(lines, Contains("Robocopy not used: earlier copies of this day could not be kept "
                                "apart, using Builtin fallback"));
    EXPECT_THAT(lines, Not(Contains("DEBUG: Entering robocopy try block")));
    EXPECT_THAT(lines, Contains("Builtin copy completed: 1/1 files"));
    EXPECT_EQ(read_file(copy_folder() / "doc.txt"), "earlier");
    EXPECT_EQ(read_file(copy_folder() / "new.txt"), "new");
    EXPECT_EQ(restored_versions("doc.txt"), (std::vector<std::string>{"earlier"}));
}

}  // namespace
}  // namespace kestrova::test
