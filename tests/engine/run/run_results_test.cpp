// What a run tells its callers about how it ended: a folder it could not
// read is a failed entry like a file it could not copy, the result tells a
// complete run from one with failed files, and a file that a rule excludes
// now is not mistaken for a deleted one.

#include <gmock/gmock.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/run/backup_root_lock.h"
#include "platform/file_system.h"
#include "platform/path_text.h"
#include "tests/engine/run/run_test_fixture.h"
#include "tests/support/deep_folders.h"

namespace kestrova::test {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::StartsWith;
using ::testing::UnorderedElementsAre;

// Each test runs a real engine over scratch folders and checks the outcome from several sides:
// what run_backup returns, last_run_result and failed_files on the engine, and the session and
// failed-file rows in the catalogue. Run options have to be set before the run they are meant for.
// The catalogue is read through the engine while it is open, or through a separate BackupDatabase
// once it is closed. The first session listed is taken to be the latest one. The fixture's texts()
// empties the message collector, so a call just before a run limits later checks to that run's
// messages.
class RunResultTest : public RunTest {
protected:
    std::vector<std::string> paths_of(const std::vector<FileRecord>& files) {
        std::vector<std::string> paths;
        for (const auto& file : files) {
            paths.push_back(file.relative_path);
        }
        return paths;
    }
};

TEST_F(RunResultTest, AFolderThatCannotBeReadIsAFailedEntryOfTheRun) {
    write_file(source_ / "kept.txt", "kept");
    const fs::path deep = make_too_deep_folders(source_);
    auto engine = make_engine(source_);
    EXPECT_TRUE(engine->run_backup("2024-03-01"));
    EXPECT_EQ(engine->last_run_result(), RunResult::completed_with_failed_files);
    ASSERT_EQ(engine->failed_files().size(), 1U);
    engine->close();

    BackupDatabase db(catalogue());
    const auto session = db.get_backup_sessions().front();
    EXPECT_EQ(session.status, "completed");
    EXPECT_EQ(session.files_failed, 1);
    EXPECT_EQ(session.files_added, 1);
    const auto rows = db.get_failed_files(session.id);
    ASSERT_EQ(rows.size(), 1U);
    // The folder that could not be listed, by its path below the source.
    const std::string name = platform::path_to_utf8(deep.filename());
    EXPECT_TRUE(rows[0].file_path.starts_with(name + "/" + name)) << rows[0].file_path;
    EXPECT_GE(
        (platform::path_to_utf8(platform::resolved_absolute(source_)) + "/" + rows[0].file_path)
            .size(),
        std::size_t{PATH_MAX});
    EXPECT_EQ(rows[0].error_message,
              "Cannot read folder: " + std::generic_category().message(ENAMETOOLONG));
    EXPECT_THAT(texts(), Contains(StartsWith("Cannot read folder ")));
    remove_too_deep_folders(deep);
}

TEST_F(RunResultTest, TheResultTellsACompleteRunFromOneWithFailedFilesAndFromFailures) {
    // The boolean alone is ambiguous: completed and completed_with_failed_files both return true,
    // not_started and failed both return false. Each case therefore pins the pair.
    struct Case {
        const char* what;
        std::function<void(BackupRunOptions&)> prepare;
        bool returns;
        RunResult result;
    };
    const std::vector<Case> cases = {
        {"every file backed up", [](BackupRunOptions&) {}, true, RunResult::completed},
        {"a file could not be copied",
         [](BackupRunOptions& options) {
             options.copy_primitive = [](const CopyStreams& streams, std::string* digest) {
                 // The size picks the file: a.txt holds one byte and gets the error text, b.txt
                 // holds two and is really copied. Changing the contents written in the loop can
                 // change which copy fails.
                 return streams.source_size == 1 ? std::string(std::strerror(EIO))
                                                 : copy_bytes(streams, digest);
             };
         },
         true, RunResult::completed_with_failed_files},
        {"the source folder is gone", [this](BackupRunOptions&) { fs::remove_all(source_); }, false,
         RunResult::not_started},
        {"the copies cannot be flushed",
         [](BackupRunOptions& options) {
             // A failed flush fails the whole run, unlike a failed copy, which only marks its
             // file.
             options.flush_copies = [](const fs::path&) {
                 return platform::FlushResult{false, std::strerror(EIO)};
             };
         },
         false, RunResult::failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // New folders give every case an empty catalogue, since catalogue() follows root_. With
        // the previous case's catalogue, files could count as unchanged and never reach the copy
        // or flush replacements.
        source_ = make_scratch_dir("source");
        root_ = make_scratch_dir("backup-root");
        write_file(source_ / "a.txt", "a");
        write_file(source_ / "b.txt", "bb");
        BackupRunOptions options = run_options();
        // This comes after source_ is reassigned because the case that removes the source reads
        // the member when called, and must hit this round's folder.
        c.prepare(options);
        auto engine = make_engine(source_);
        engine->set_run_options(options);
        EXPECT_EQ(engine->run_backup("2024-03-01"), c.returns);
        EXPECT_EQ(engine->last_run_result(), c.result);
        engine->close();
    }

    // A run that another holds the backup root against does not start.
    BackupRootLock other_run;
    // root_ and source_ are still those of the last case, whose source folder exists, so the lock
    // is what stops this run. If the case that removes its source came last, not_started would
    // prove nothing about the lock.
    ASSERT_EQ(other_run.try_acquire(root_), BackupRootLock::Outcome::acquired);
    auto engine = make_engine(source_);
    EXPECT_FALSE(engine->run_backup("2024-03-02"));
    EXPECT_EQ(engine->last_run_result(), RunResult::not_started);
    engine->close();
}

// An engine that runs again reports the new run's failed files only.
TEST_F(RunResultTest, EachRunOfAnEngineReportsItsOwnFailedFiles) {
    write_file(source_ / "a.txt", "a");
    auto engine = make_engine(source_);
    BackupRunOptions failing = run_options();
    // Every copy fails here, yet the run still returns true: even a run that copied nothing counts
    // as completed with failed files.
    failing.copy_primitive = [](const CopyStreams&, std::string*) {
        return std::string(std::strerror(EIO));
    };
    engine->set_run_options(failing);
    ASSERT_TRUE(engine->run_backup("2024-03-01"));
    EXPECT_EQ(engine->last_run_result(), RunResult::completed_with_failed_files);

    // The same engine is kept on purpose; a fresh one would have no earlier failures to carry
    // over.
    engine->set_run_options(run_options());
    ASSERT_TRUE(engine->run_backup("2024-03-02"));
    EXPECT_EQ(engine->last_run_result(), RunResult::completed);
    EXPECT_TRUE(engine->failed_files().empty());
    const auto second = engine->db().get_backup_sessions().front();
    EXPECT_EQ(second.backup_date, "2024-03-02");
    EXPECT_EQ(second.files_failed, 0);
    EXPECT_TRUE(engine->db().get_failed_files(second.id).empty());
    engine->close();
}

// The counts a run completed its session with are the caller's too, for
// the run that reached its end and for no other.
TEST_F(RunResultTest, TheLastRunsSessionCountsAreTheCallersToo) {
    write_file(source_ / "a.txt", "alpha");
    write_file(source_ / "sub/b.txt", "beta!!");
    auto engine = make_engine(source_);
    ASSERT_TRUE(engine->run_backup("2024-03-01"));
    EXPECT_EQ(engine->last_session_stats().files_added, 2);
    EXPECT_EQ(engine->last_session_stats().files_modified, 0);
    EXPECT_EQ(engine->last_session_stats().total_size_bytes, 5 + 6);

    write_file(source_ / "a.txt", "alpha, longer");
    ASSERT_TRUE(engine->run_backup("2024-03-02"));
    EXPECT_EQ(engine->last_session_stats().files_added, 0);
    EXPECT_EQ(engine->last_session_stats().files_modified, 1);
    EXPECT_EQ(engine->last_session_stats().total_size_bytes, 13);
    EXPECT_EQ(engine->last_session_stats().files_unchanged, 1);

    fs::remove_all(source_);
    EXPECT_FALSE(engine->run_backup("2024-03-03"));
    EXPECT_EQ(engine->last_session_stats().files_modified, 0);
    EXPECT_EQ(engine->last_session_stats().files_unchanged, 0);
    engine->close();
}

// Adding a rule must not make files that were backed up before look
// deleted: they are still there and keep their last backup. Files that are
// really gone are flagged as before, excluded or not.
TEST_F(RunResultTest, FilesExcludedNowKeepTheirLastBackupAndFilesGoneAreDeleted) {
    write_file(source_ / "notes.txt", "kept");
    write_file(source_ / "draft.bak", "pattern now");
    // At 2 MiB this is over the size limit of 1 given to the second engine, while the other files
    // stay far below it.
    write_file(source_ / "big.bin", std::string(2 * 1024 * 1024, 'b'));
    write_file(source_ / "cache" / "blob.txt", "excluded folder now");
    write_file(source_ / "build" / "out.txt", "folder pattern now");
    write_file(source_ / "gone.txt", "removed");
    write_file(source_ / "removed.bak", "removed and a pattern now");
    ASSERT_TRUE(run("2024-03-01"));
    texts();

    fs::remove(source_ / "gone.txt");
    fs::remove(source_ / "removed.bak");
    // Built directly because make_engine passes no rules. The excluded folder is given as a
    // resolved absolute path, the patterns as bare names.
    BackupEngine engine(catalogue(), source_, root_,
                        {platform::resolved_absolute(source_) / "cache"}, {"*.bak", "build"}, 1);
    engine.set_run_options(run_options());
    ASSERT_TRUE(engine.run_backup("2024-03-02"));
    EXPECT_EQ(engine.last_run_result(), RunResult::completed);
    const auto lines = texts();
    // Of seven files, draft.bak, big.bin, cache/blob.txt and build/out.txt are excluded but
    // present, which makes 4. removed.bak matches a pattern too, but it is gone, so it counts with
    // gone.txt as the 2 deleted. Only notes.txt is left as an ordinary file.
    EXPECT_THAT(lines, Contains("4 file(s) backed up before are excluded now; they keep their "
                                "last backup"));
    EXPECT_THAT(lines, Contains("Deleted files: 2"));

    EXPECT_THAT(paths_of(engine.db().get_all_files(false)),
                UnorderedElementsAre("notes.txt", "draft.bak", "big.bin", "cache/blob.txt",
                                     "build/out.txt"));
    const auto deleted = engine.db().get_file_by_path("gone.txt");
    ASSERT_TRUE(deleted);
    EXPECT_TRUE(deleted->is_deleted);
    EXPECT_TRUE(engine.db().get_file_by_path("removed.bak")->is_deleted);
    EXPECT_EQ(engine.db().get_backup_sessions().front().files_deleted, 2);
    engine.close();
}

}  // namespace
}  // namespace kestrova::test
