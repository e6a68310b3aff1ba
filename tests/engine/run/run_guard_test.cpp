// What a run refuses to do and what it never leaves behind: a backup of the
// backup root itself, a second run on a root in use, clean-ups outside the
// backup root, and the temporary files of copies given up as stalled.

#include <gmock/gmock.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "engine/copy/stall_guarded_copy.h"
#include "platform/file_system.h"
#include "platform/path_text.h"
#include "tests/engine/run/run_test_fixture.h"
#include "tests/support/eventually.h"
#include "tests/support/gate.h"

namespace kestrova::test {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

class RunGuardTest : public RunTest {};

// ---- A backup that would contain itself ---------------------------------

TEST_F(RunGuardTest, TheBackupRootAndFoldersInsideItAreRefusedAsSources) {
    write_file(source_ / "a.txt", "alpha");
    ASSERT_TRUE(run("2024-03-01"));
    const fs::path root = platform::resolved_absolute(root_);
    struct Case {
        const char* name;
        fs::path source;
    };
    for (const Case& c :
         {Case{"the backup root", root_}, Case{"a dated folder", root_ / "2024-03-01"},
          Case{"through a trailing dot", root_ / "2024-03-01" / "."}}) {
        SCOPED_TRACE(c.name);
        texts();
        auto engine = make_engine(c.source);
        EXPECT_FALSE(engine->run_backup("2024-03-02"));
        EXPECT_THAT(texts(),
                    Contains("Cannot back up " +
                             platform::path_to_utf8(platform::resolved_absolute(c.source)) +
                             " into " + platform::path_to_utf8(root) +
                             ": the source directory is the backup root or lies inside it"));
        EXPECT_EQ(engine->db().get_backup_sessions().size(), 1U) << "no session";
        engine->close();
    }
    EXPECT_FALSE(fs::exists(root_ / "2024-03-02"));
}

TEST_F(RunGuardTest, ASourceHoldingTheBackupRootBacksUpEverythingElse) {
    // The root, with its catalogue, lies inside the tree that is walked. If the walk entered it,
    // the second day would find the first day's copies as new files, and each later run would copy
    // more.
    const fs::path root_inside = source_ / "backups";
    fs::create_directories(root_inside);
    write_file(source_ / "a.txt", "alpha");
    write_file(source_ / "sub" / "b.txt", "beta");
    for (const char* date : {"2024-03-01", "2024-03-02"}) {
        // The engine is built by hand because the root here is not the fixture's root_. Each round
        // closes it before the next one opens the same catalogue.
        BackupEngine engine(root_inside / kCatalogueFileName, source_, root_inside);
        ASSERT_TRUE(engine.run_backup(date));
        engine.close();
    }
    BackupDatabase db(root_inside / kCatalogueFileName);
    std::vector<std::string> paths;
    for (const auto& file : db.get_all_files(true)) {
        paths.push_back(file.relative_path);
    }
    EXPECT_EQ(paths, (std::vector<std::string>{"a.txt", "sub/b.txt"}));
    // The second run copied nothing: its copy folder holds its marker only.
    std::vector<std::string> second_day;
    for (const auto& entry : fs::directory_iterator(
             root_inside / "2024-03-02" /
             BackupEngine::sanitised_source_path(platform::resolved_absolute(source_)))) {
        second_day.push_back(entry.path().filename().string());
    }
    // The marker's name ends in the session's number: two runs in a fresh catalogue give sessions
    // 1 and 2, so the second day holds the one ending in 2.
    EXPECT_EQ(second_day, std::vector<std::string>{".kestrova-session-2"});
}

// ---- One run per backup root --------------------------------------------

TEST_F(RunGuardTest, ASecondRunOnARootInUseIsRefusedAndTheFirstCompletes) {
    for (int i = 0; i < 5; ++i) {
        write_file(source_ / ("f" + std::to_string(i) + ".txt"), "content " + std::to_string(i));
    }
    Gate gate;
    BackupRunOptions held = run_options();
    held.copy_stall_timeout_seconds = 600;
    held.copy_primitive = [&gate](const CopyStreams& streams, std::string* digest) {
        gate.wait();
        return copy_bytes(streams, digest);
    };
    std::future<bool> first =
        std::async(std::launch::async, [&] { return run("2024-03-01", {}, held); });
    ASSERT_TRUE(eventually([&] { return gate.has_waiter(); }));

    const fs::path other_source = make_scratch_dir("other-source");
    write_file(other_source / "x.txt", "x");
    auto second = make_engine(other_source);
    EXPECT_FALSE(second->run_backup("2024-03-01"));
    EXPECT_EQ(second->last_lock_outcome(), BackupRootLock::Outcome::held_by_another_run);
    {
        BackupDatabase db(catalogue());
        const auto sessions = db.get_backup_sessions();
        ASSERT_EQ(sessions.size(), 1U) << "only the first run's session";
        EXPECT_EQ(sessions[0].status, "in_progress") << "and it was left alone";
    }
    second->close();

    gate.open();
    ASSERT_TRUE(first.get());
    EXPECT_THAT(texts(), Contains("Another backup is running on this backup root: " +
                                  platform::path_to_utf8(platform::resolved_absolute(root_))));
    BackupDatabase db(catalogue());
    EXPECT_EQ(db.get_all_files().size(), 5U);
    EXPECT_EQ(db.get_backup_sessions()[0].status, "completed");
}

// ---- Clean-ups stay inside the backup root ------------------------------

TEST_F(RunGuardTest, ASessionPointingOutsideTheBackupRootIsNotCleanedUp) {
    write_file(source_ / "a.txt", "alpha");
    const fs::path elsewhere = make_scratch_dir("elsewhere");
    const fs::path outside_file = elsewhere / "deep" / ".report.pdf.kvtmp-Ab12Cd";
    write_file(outside_file, "a file that is not ours");
    const fs::path link_out = root_ / "2024-02-01";
    {
        BackupDatabase db(catalogue());
        fs::create_directory_symlink(elsewhere, link_out);
        db.create_backup_session("2024-02-01", platform::path_to_utf8(elsewhere), "/somewhere");
        db.create_backup_session("2024-02-01", platform::path_to_utf8(link_out), "/somewhere");
        db.create_backup_session("2024-02-01", platform::path_to_utf8(root_ / ".." / "x"), "/x");
    }
    ASSERT_TRUE(run("2024-03-01"));
    EXPECT_EQ(read_file(outside_file), "a file that is not ours");
    const auto lines = texts();
    EXPECT_THAT(
        lines, Contains(HasSubstr("Skipped the clean-up of " + platform::path_to_utf8(elsewhere))));
    EXPECT_THAT(lines,
                Contains(HasSubstr("Skipped the clean-up of " + platform::path_to_utf8(link_out))));
}

// ---- What stalled copies leave ------------------------------------------

TEST_F(RunGuardTest, AStalledCopysTemporaryFileIsRemovedWhenTheRunEnds) {
    write_file(source_ / "ok.txt", "fine");
    write_file(source_ / "slow" / "big.bin", std::string(4096, 'x'));
    // Shared with the thread left behind, which outlives this test.
    const auto gate = std::make_shared<Gate>();
    BackupRunOptions options = run_options();
    options.copy_stall_timeout_seconds = 0.2;
    // Writes a little, then hangs until the test ends: the thread left
    // behind never gets to remove its own file.
    options.copy_primitive = [gate](const CopyStreams& streams, std::string* digest) {
        // The size tells the files apart: big.bin has 4096 bytes and hangs, while ok.txt has 4 and
        // is copied normally.
        if (streams.source_size != 4096) {
            return copy_bytes(streams, digest);
        }
        std::error_code ignored;
        streams.destination.write_all("part", 4, ignored);
        gate->wait();
        return std::string("gave up");
    };
    ASSERT_TRUE(run("2024-03-01", {}, options));
    const auto lines = texts();
    EXPECT_THAT(lines, Contains("Skipped (stalled): slow/big.bin"));
    EXPECT_THAT(lines, Contains("Removed 1 unfinished copy file(s) of stalled copies"));
    // The copy thread still waits at the gate here, so the run itself must have removed the file.
    // Opening the gate before this check would let the thread do it and prove nothing.
    EXPECT_THAT(temporary_copies_below(root_), IsEmpty());
    EXPECT_EQ(read_file(copy_folder() / "ok.txt"), "fine");
    gate->open();
}

TEST_F(RunGuardTest, TheNextRunRemovesWhatStalledCopiesOfCompletedSessionsLeft) {
    write_file(source_ / "a.txt", "alpha");
    // A source file that bears a temporary copy's name, backed up before the
    // scan left such names out: its recorded copy must stay.
    write_file(source_ / "docs" / ".b.txt.kvtmp-Zz9Yy8", "a real file");
    record_version("docs/.b.txt.kvtmp-Zz9Yy8", "a real file", "2024-03-01", std::nullopt);
    ASSERT_TRUE(run("2024-03-01"));
    {
        // A completed session whose copy of docs/b.txt stalled, with a
        // thread that never ended before the program did.
        BackupDatabase db(catalogue());
        const auto session =
            db.create_backup_session("2024-03-01", platform::path_to_utf8(root_ / "2024-03-01"),
                                     platform::path_to_utf8(platform::resolved_absolute(source_)));
        db.batch_add_failed_files(
            session, {{"docs/b.txt", "Copy stalled"},
                      {"../../../../../../../../../../../../escape.txt", "Copy stalled"}});
        db.complete_backup_session(session, {});
    }
    const fs::path leftover = copy_folder() / "docs" / ".b.txt.kvtmp-Q1w2E3";
    write_file(leftover, "half a copy");
    const fs::path other_file = copy_folder() / "docs" / ".c.txt.kvtmp-Q1w2E3";
    write_file(other_file, "the leftover of no stalled copy");

    ASSERT_TRUE(run("2024-03-02"));
    EXPECT_THAT(texts(), Contains("Removed 1 unfinished copy file(s) of stalled copies"));
    EXPECT_FALSE(fs::exists(leftover));
    EXPECT_TRUE(fs::exists(other_file));
    EXPECT_EQ(read_file(copy_folder() / "docs" / ".b.txt.kvtmp-Zz9Yy8"), "a real file");
}

}  // namespace
}  // namespace kestrova::test
