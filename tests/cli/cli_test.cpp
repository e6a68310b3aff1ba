#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "cli/cli_commands.h"
#include "engine/catalogue/database.h"
#include "engine/copy/stall_guarded_copy.h"
#include "engine/run/backup_engine.h"
#include "engine/run/backup_root_lock.h"
#include "tests/cli/cli_process.h"
#include "tests/support/deep_folders.h"
#include "tests/support/test_environment.h"

namespace kestrova::cli {
namespace {

namespace fs = std::filesystem;

// ---- Command line -------------------------------------------------------

TEST(CliCommandLine, ReadsEveryCommandWithPathsAsBytes) {
    const std::string odd_name = "caf\xe9\nname";  // Latin-1 byte and a line break
    const auto backup = parse_command_line(
        {"backup", "--exclude", "*.iso", "/src", "--", "-root", "--exclude=*.bak", "x"});
    // After "--" everything is positional, so this one is a usage error...
    EXPECT_TRUE(std::holds_alternative<UsageError>(backup));

    const auto parsed = parse_command_line({"backup", "--exclude", "*.iso", odd_name,
                                            "--max-size-mb=500", "--exclude=*.bak", "--", "-root"});
    ASSERT_TRUE(std::holds_alternative<BackupCommand>(parsed));
    const auto& b = std::get<BackupCommand>(parsed);
    EXPECT_EQ(b.source.native(), odd_name);
    EXPECT_EQ(b.backup_root.native(), "-root");
    EXPECT_EQ(b.exclude_patterns, (std::vector<std::string>{"*.iso", "*.bak"}));
    EXPECT_EQ(b.max_size_mb, 500);

    const auto plain = std::get<BackupCommand>(parse_command_line({"backup", "s", "r"}));
    EXPECT_TRUE(plain.exclude_patterns.empty());
    EXPECT_FALSE(plain.max_size_mb.has_value());
    EXPECT_FALSE(plain.new_root);
    EXPECT_FALSE(plain.backup_date.has_value());
    EXPECT_EQ(
        std::get<BackupCommand>(parse_command_line({"backup", "s", "r", "--date", "2028-02-29"}))
            .backup_date,
        "2028-02-29");
    EXPECT_TRUE(
        std::get<BackupCommand>(parse_command_line({"backup", "--new", "s", "r"})).new_root);

    const auto versions = parse_command_line({"versions", "/r", odd_name});
    ASSERT_TRUE(std::holds_alternative<VersionsCommand>(versions));
    EXPECT_EQ(std::get<VersionsCommand>(versions).relative_path, odd_name);

    const auto restore = parse_command_line({"restore", "/r", "--", "-a/b", "42", "/t"});
    ASSERT_TRUE(std::holds_alternative<RestoreCommand>(restore));
    const auto& r = std::get<RestoreCommand>(restore);
    EXPECT_EQ(r.relative_path, "-a/b");
    EXPECT_EQ(r.version_id, 42);
    EXPECT_EQ(r.target_dir, "/t");

    const auto named = parse_command_line({"restore", "/r", "p", "7", "/t", "--source", "/s"});
    ASSERT_TRUE(std::holds_alternative<RestoreCommand>(named));
    EXPECT_EQ(std::get<RestoreCommand>(named).source, fs::path("/s"));
    EXPECT_EQ(std::get<VersionsCommand>(parse_command_line({"versions", "/r", "p", "--source=/s"}))
                  .source,
              fs::path("/s"));

    EXPECT_FALSE(std::get<RunCommand>(parse_command_line({"run"})).min_free_space_mb);
    EXPECT_EQ(std::get<RunCommand>(parse_command_line({"run", "--min-free-space-mb=0"}))
                  .min_free_space_mb,
              0);
    EXPECT_EQ(std::get<BackupCommand>(
                  parse_command_line({"backup", "s", "r", "--min-free-space-mb", "2048"}))
                  .min_free_space_mb,
              2048);
    EXPECT_FALSE(plain.min_free_space_mb);

    EXPECT_TRUE(std::holds_alternative<HelpCommand>(parse_command_line({"--help"})));
}

TEST(CliCommandLine, RefusesWhatItDoesNotUnderstand) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"back-up", "s", "r"},
        {"backup", "s"},
        {"backup", "s", "r", "extra"},
        {"backup", "", "r"},
        {"backup", "s", "r", "--exclude"},
        {"backup", "s", "r", "--excludes", "x"},
        {"backup", "s", "r", "--max-size-mb", "ten"},
        {"backup", "s", "r", "--max-size-mb", "-5"},
        {"backup", "s", "r", "--max-size-mb", "99999999999999999999"},
        {"backup", "s", "r", "--max-size-mb", "1", "--max-size-mb", "2"},
        {"backup", "s", "r", "--new=yes"},
        {"backup", "s", "r", "--date", "2027-02-29"},
        {"backup", "s", "r", "--date", "2027-1-05"},
        {"backup", "s", "r", "--date", "2027-01-05T10"},
        {"backup", "s", "r", "--date", "yesterday"},
        {"backup", "s", "r", "--date=2027-01-05", "--date=2027-01-06"},
        {"versions", "r", "p", "--date", "2027-01-05"},
        {"versions", "r", "p", "--new"},
        {"versions", "r"},
        {"versions", "r", "p", "--exclude", "x"},
        {"versions", "r", "p", "--source"},
        {"versions", "r", "p", "--source", "a", "--source", "b"},
        {"backup", "s", "r", "--source", "a"},
        {"restore", "r", "p", "7"},
        {"restore", "r", "p", "seven", "t"},
        {"restore", "r", "p", "0", "t"},
        {"restore", "r", "p", "+7", "t"},
        {"run", "extra"},
        {"run", "--new"},
        {"run", "--min-free-space-mb"},
        {"run", "--min-free-space-mb", "lots"},
        {"run", "--min-free-space-mb=1", "--min-free-space-mb=2"},
        {"backup", "s", "r", "--min-free-space-mb", "-1"},
        {"versions", "r", "p", "--min-free-space-mb", "1"},
    };
    for (const auto& arguments : cases) {
        std::string joined;
        for (const auto& word : arguments) {
            joined += "[" + word + "]";
        }
        SCOPED_TRACE(joined);
        const auto parsed = parse_command_line(arguments);
        ASSERT_TRUE(std::holds_alternative<UsageError>(parsed));
        EXPECT_FALSE(std::get<UsageError>(parsed).message.empty());
    }
}

TEST(CliExecutable, BadUsageExitsTwoWithTheUsageText) {
    for (const auto& arguments :
         std::vector<std::vector<std::string>>{{},
                                               {"restore", "r", "p", "x", "t"},
                                               {"backup", "--frobnicate", "s", "r"},
                                               {"prune", "r"}}) {
        const CliResult result = run_cli(arguments);
        EXPECT_EQ(result.exit_code, 2);
        EXPECT_NE(result.err.find("usage:"), std::string::npos) << result.err;
        EXPECT_TRUE(result.out.empty());
    }
    const CliResult help = run_cli({"--help"});
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_NE(help.out.find("kestrova-cli backup SOURCE BACKUP_ROOT"), std::string::npos);
    EXPECT_NE(help.out.find("kestrova-cli prune BACKUP_ROOT --older-than DAYS"), std::string::npos);
    EXPECT_NE(help.out.find("3 backup completed with failed files, as other backup tools do for a "
                            "partial backup"),
              std::string::npos)
        << help.out;
}

TEST(CliExecutable, VersionNamesTheToolAndItsVersion) {
    EXPECT_TRUE(std::holds_alternative<VersionCommand>(parse_command_line({"--version"})));
    const CliResult version = run_cli({"--version"});
    EXPECT_EQ(version.exit_code, 0);
    EXPECT_EQ(version.out, "kestrova-cli " KESTROVA_EXPECTED_VERSION "\n");
    EXPECT_EQ(version.err, "");
}

// ---- The backup-root lock ----------------------------------------------

TEST(CliExecutable, LeavesABackupRootAloneWhileAnotherRunHoldsIt) {
    // The test holds the root's lock itself and leaves an unfinished session in the catalogue. The
    // tool must not touch that session while the lock is held, although it would settle the same
    // session as left behind once the lock is free.
    const fs::path source = test::make_scratch_dir("source");
    const fs::path root = test::make_scratch_dir("root");
    test::write_file(source / "a.txt", "alpha");
    // Declared outside the block because the id is checked again after both runs.
    std::int64_t live_session = 0;
    {
        // The other run's session, live and "in_progress".
        BackupDatabase db(root / kCatalogueFileName);
        live_session =
            db.create_backup_session("2024-03-01", (root / "2024-03-01").string(), "/elsewhere");
        // Closed before the tool opens the same catalogue from its own process.
        db.close();
    }

    BackupRootLock other_run;
    ASSERT_EQ(other_run.try_acquire(root), BackupRootLock::Outcome::acquired);
    // Needs no --new, since opening the database above already gave the root a catalogue.
    const CliResult refused = run_cli({"backup", source.string(), root.string()});
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_NE(refused.err.find("another backup run is using the backup root"), std::string::npos)
        << refused.err;
    {
        BackupDatabase db(root / kCatalogueFileName);
        const auto incomplete = db.get_incomplete_sessions();
        ASSERT_EQ(incomplete.size(), 1u);
        // The session is still unfinished, so the refused run did not take it for an abandoned
        // one.
        EXPECT_EQ(incomplete[0].id, live_session);
        EXPECT_EQ(db.get_backup_sessions().size(), 1u) << "no session of its own either";
        db.close();
    }

    // Once the holder is gone, the same command runs and settles the session
    // that was left behind.
    other_run.release();
    // The same command as before; only the lock has changed.
    const CliResult ran = run_cli({"backup", source.string(), root.string()});
    EXPECT_EQ(ran.exit_code, 0) << ran.err;
    // The tool reports the earlier session by its id on standard error, even though its own run
    // succeeds.
    EXPECT_NE(ran.err.find("Session " + std::to_string(live_session) + " from "), std::string::npos)
        << ran.err;
    BackupDatabase db(root / kCatalogueFileName);
    EXPECT_TRUE(db.get_incomplete_sessions().empty());
}

// ---- Folders that cannot be read ----------------------------------------

// Permission bits stop nothing for root, so these runs go as an
// unprivileged user over folders that root keeps to itself.
TEST(CliExecutable, UnreadableFoldersAreNeitherEmptyNorDeleted) {
    const fs::path setpriv = "/usr/bin/setpriv";
    // Only root can change to another user and give the backup root away, so the test is skipped
    // elsewhere.
    if (::geteuid() != 0 || !fs::exists(setpriv)) {
        GTEST_SKIP() << "needs root and setpriv to run as another user";
    }
    // Drops the user, the group and the extra groups, since any one of them could still open a
    // folder that is meant to be closed.
    const std::vector<std::string> as_nobody{setpriv.string(), "--reuid=65534", "--regid=65534",
                                             "--clear-groups"};
    const fs::path source = test::make_scratch_dir("shared-source");
    const fs::path root = test::make_scratch_dir("shared-root");
    // Execute permission without read lets the other user pass through the parent folders to the
    // scratch folders, but not list them.
    for (const fs::path& folder : {test::isolated_root(), source.parent_path()}) {
        fs::permissions(folder,
                        fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    }
    test::write_file(source / "a.txt", "alpha");
    test::write_file(source / "locked" / "b.txt", "beta");
    test::write_file(source / "locked" / "deeper" / "c.txt", "gamma");
    // The runs go as user 65534, who must be able to write the catalogue and the copies here.
    ASSERT_EQ(::chown(root.c_str(), 65534, 65534), 0);
    // The same words serve all three runs, so --new is also accepted for a root that already has a
    // catalogue.
    const std::vector<std::string> backup{"backup", source.string(), root.string(), "--new"};
    ASSERT_EQ(run_cli(backup, as_nobody).exit_code, 0);

    // Leaves the folder to its owner, root. b.txt and deeper/c.txt still exist but are out of this
    // run's sight.
    fs::permissions(source / "locked", fs::perms::owner_all);
    const CliResult partly = run_cli(backup, as_nobody);
    EXPECT_EQ(partly.exit_code, kExitPartial) << partly.err;
    EXPECT_NE(partly.err.find("Cannot read folder " + (source / "locked").string()),
              std::string::npos)
        << partly.err;
    // The two files were backed up before and are not seen now; counting them as deleted would be
    // wrong, because their folder was never read.
    EXPECT_NE(partly.err.find("Deleted files: 0"), std::string::npos) << partly.err;

    // Now the source folder itself is closed. With nothing readable the run is refused with 1
    // rather than ending as partial.
    fs::permissions(source, fs::perms::owner_all);
    const CliResult refused = run_cli(backup, as_nobody);
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_NE(refused.err.find("Cannot read source directory " + source.string()),
              std::string::npos)
        << refused.err;
    // This line would mean that the unreadable source had been taken for an empty one.
    EXPECT_EQ(refused.err.find("Found 0 files"), std::string::npos) << refused.err;

    BackupDatabase db(root / kCatalogueFileName);
    // The two are the complete first run and the partial second one.
    EXPECT_EQ(db.get_backup_sessions().size(), 2U) << "the refused run made no session";
    EXPECT_EQ(db.get_all_files(false).size(), 3U) << "nothing was flagged deleted";
}

// A run that reaches its end without every file says so in its exit status,
// so that a script does not take a partial backup for a whole one.
TEST(CliExecutable, ABackupWithFailedFilesExitsThree) {
    const fs::path source = test::make_scratch_dir("source");
    const fs::path root = test::make_scratch_dir("root");
    test::write_file(source / "a.txt", "alpha");
    ASSERT_EQ(run_cli({"backup", source.string(), root.string(), "--new"}).exit_code, kExitSuccess);

    // Adds something the backup cannot store beside a.txt, which is already backed up, so that the
    // run completes with one failure.
    const fs::path deep = test::make_too_deep_folders(source);
    const CliResult partial = run_cli({"backup", source.string(), root.string()});
    // Done before the checks, so the folders are gone even if a fatal one ends the test.
    test::remove_too_deep_folders(deep);
    EXPECT_EQ(partial.exit_code, kExitPartial) << partial.err;
    EXPECT_NE(partial.err.find("kestrova-cli: the backup completed with 1 failed file(s) or "
                               "folder(s)"),
              std::string::npos)
        << partial.err;
    BackupDatabase db(root / kCatalogueFileName);
    const auto sessions = db.get_backup_sessions();
    ASSERT_EQ(sessions.size(), 2U);
    // The session's status stays "completed"; only files_failed and the exit code tell a partial
    // run from a whole one. front() is the later of the two sessions.
    EXPECT_EQ(sessions.front().status, "completed");
    EXPECT_EQ(sessions.front().files_failed, 1);
}

// The tool and another front end driving the engine itself: whichever
// comes second is turned away, and the first completes with every file.
TEST(CliExecutable, ARunOfAnotherFrontEndKeepsTheToolAway) {
    // Starts the engine in this process and stops it inside its first copy, so that the tool is
    // certain to meet a run in progress. Two flags under one mutex carry the order: `copying`
    // tells the test that the engine has got that far, and `may_go_on` lets it continue once the
    // tool has been turned away.
    const fs::path source = test::make_scratch_dir("source");
    const fs::path root = test::make_scratch_dir("root");
    for (int i = 0; i < 20; ++i) {
        test::write_file(source / ("f" + std::to_string(i) + ".txt"), std::to_string(i));
    }
    std::mutex mutex;
    std::condition_variable changed;
    bool copying = false;
    bool may_go_on = false;
    BackupEngine engine(root / kCatalogueFileName, source, root);
    BackupRunOptions options;
    // The copy stands still while the tool runs; a short timeout could take that for a stalled
    // drive and fail the file.
    options.copy_stall_timeout_seconds = 600;
    // Called by the engine in place of its own copy routine. The first call waits, giving up the
    // mutex meanwhile. Later calls find may_go_on already true and copy at once through
    // copy_bytes().
    options.copy_primitive = [&](const CopyStreams& streams, std::string* digest) {
        std::unique_lock lock(mutex);
        copying = true;
        changed.notify_all();
        changed.wait(lock, [&] { return may_go_on; });
        return copy_bytes(streams, digest);
    };
    engine.set_run_options(options);
    // run_backup() blocks until the backup is over, so it needs a thread of its own while this one
    // starts the tool.
    std::future<bool> first = std::async(std::launch::async, [&] { return engine.run_backup(); });
    {
        std::unique_lock lock(mutex);
        // Once a copy has begun, the engine is past taking the root's lock. Starting the tool
        // earlier could let it win the lock. The predicate also covers a notification sent before
        // this wait began.
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return copying; }));
    }

    const CliResult refused = run_cli({"backup", source.string(), root.string()});
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_NE(refused.err.find("another backup run is using the backup root"), std::string::npos)
        << refused.err;

    {
        std::lock_guard lock(mutex);
        // Set under the mutex, so the waiting copy cannot miss the change between testing the flag
        // and going to sleep.
        may_go_on = true;
        changed.notify_all();
    }
    // Waits for the engine's thread and gives run_backup()'s result, or rethrows what it threw;
    // the engine may be closed only after this.
    ASSERT_TRUE(first.get());
    engine.close();
    BackupDatabase db(root / kCatalogueFileName);
    const auto sessions = db.get_backup_sessions();
    // One session only: the tool, which came second, recorded nothing.
    ASSERT_EQ(sessions.size(), 1U);
    EXPECT_EQ(sessions[0].status, "completed");
    EXPECT_EQ(db.get_all_files().size(), 20U);
}

// ---- End to end ---------------------------------------------------------

TEST(CliExecutable, BacksUpListsAndRestoresVersions) {
    // Follows one file through two backups and restores both versions, and sends a file with an
    // odd name the whole way. In the rows of `versions`, the cells used here are the version id
    // (0), the modification time (1), the size (3), the MD5 digest (4) and the state (5).
    const fs::path source = test::make_scratch_dir("source");
    const fs::path root = test::make_scratch_dir("root");
    // 0xff never occurs in UTF-8, and the line break would split a row if the name were printed as
    // it is.
    const std::string odd = std::string("odd \xff\n-name.txt");
    test::write_file(source / "docs" / "report.txt", "first draft");
    test::write_file(source / "docs" / odd, "bytes of an odd name");
    test::write_file(source / "skip.iso", "not wanted");
    // Makes the first draft two days older than the second one, which is written during the test,
    // so their order in the listing is certain.
    set_mtime(source / "docs" / "report.txt", std::chrono::hours(48));

    const CliResult first = run_cli({"backup", source.string(), root.string(), "--new", "--exclude",
                                     "*.iso", "--max-size-mb", "1"});
    ASSERT_EQ(first.exit_code, 0) << first.err;
    // The engine's lines in the application's log format, on standard error.
    EXPECT_NE(first.err.find(" - BackupEngine - INFO - === Backup Complete ==="), std::string::npos)
        << first.err;
    // report.txt and the odd name; skip.iso is left out by the pattern.
    EXPECT_NE(first.err.find("Files added: 2\n"), std::string::npos) << first.err;
    EXPECT_TRUE(first.out.empty());
    EXPECT_EQ(run_cli({"versions", root.string(), "skip.iso"}).exit_code, 1)
        << "excluded by the pattern";

    // The first version, restored before the same day's second run copies
    // over it, with its modification time, into an empty folder.
    const auto first_rows = table_rows(run_cli({"versions", root.string(), "docs/report.txt"}).out);
    // The row's first cell is the id that the restore below takes.
    ASSERT_EQ(first_rows.size(), 1u);
    const fs::path early = test::make_scratch_dir("restored-early");
    const CliResult restored_first =
        run_cli({"restore", root.string(), "docs/report.txt", first_rows[0][0], early.string()});
    ASSERT_EQ(restored_first.exit_code, 0) << restored_first.err;
    EXPECT_EQ(test::read_file(early / "docs" / "report.txt"), "first draft");
    // The source file still has its time from 48 hours ago, so a restore that left the time of
    // writing would fail here.
    EXPECT_EQ(fs::last_write_time(early / "docs" / "report.txt"),
              fs::last_write_time(source / "docs" / "report.txt"));

    // Changes both size and modification time, so the next run sees the file as modified.
    test::write_file(source / "docs" / "report.txt", "second, longer draft");
    const CliResult second =
        run_cli({"backup", source.string(), root.string(), "--exclude", "*.iso"});
    ASSERT_EQ(second.exit_code, 0) << second.err;
    EXPECT_NE(second.err.find("Files modified: 1\n"), std::string::npos) << second.err;

    const CliResult listed = run_cli({"versions", root.string(), "docs/report.txt"});
    ASSERT_EQ(listed.exit_code, 0) << listed.err;
    const auto rows = table_rows(listed.out);
    ASSERT_EQ(rows.size(), 2u) << listed.out;
    for (const auto& row : rows) {
        // Fatal before the cells are read by index below.
        ASSERT_EQ(row.size(), 6u) << listed.out;
    }
    // 20 bytes, as decimal text.
    EXPECT_EQ(rows[0][3], std::to_string(std::string("second, longer draft").size()));
    EXPECT_EQ(rows[0][4], md5_hex("second, longer draft"));
    EXPECT_EQ(rows[0][5], "current");
    // The first version keeps its id when a newer one is added.
    EXPECT_EQ(rows[1][0], first_rows[0][0]);
    EXPECT_EQ(rows[1][4], md5_hex("first draft"));
    EXPECT_EQ(rows[1][5], "previous");
    // Compares the times as text, so it relies on the tool printing them in a form that sorts by
    // date.
    EXPECT_GT(rows[0][1], rows[1][1]) << "newest modification first";

    // The first version still restores its own content after the second
    // run (of the same day, unless midnight fell between them) copied the
    // file again.
    const fs::path early_again = test::make_scratch_dir("restored-early-again");
    const CliResult restored_early_again =
        run_cli({"restore", root.string(), "docs/report.txt", rows[1][0], early_again.string()});
    ASSERT_EQ(restored_early_again.exit_code, 0) << restored_early_again.err;
    // Fails if the second run simply overwrote the first copy, since both runs normally fall on
    // the same day.
    EXPECT_EQ(test::read_file(early_again / "docs" / "report.txt"), "first draft");

    const fs::path target = test::make_scratch_dir("restored");
    const CliResult restored =
        run_cli({"restore", root.string(), "docs/report.txt", rows[0][0], target.string()});
    ASSERT_EQ(restored.exit_code, 0) << restored.err;
    EXPECT_EQ(test::read_file(target / "docs" / "report.txt"), "second, longer draft");
    EXPECT_EQ(fs::last_write_time(target / "docs" / "report.txt"),
              fs::last_write_time(source / "docs" / "report.txt"));

    // A name that is not valid text goes through argv and back unchanged.
    const std::string odd_relative = "docs/" + odd;
    const auto odd_rows = table_rows(run_cli({"versions", root.string(), odd_relative}).out);
    // The name contains a line break, yet the listing must remain a single row.
    ASSERT_EQ(odd_rows.size(), 1u);
    const CliResult odd_restored =
        run_cli({"restore", root.string(), odd_relative, odd_rows[0][0], target.string()});
    ASSERT_EQ(odd_restored.exit_code, 0) << odd_restored.err;
    EXPECT_EQ(test::read_file(target / "docs" / odd), "bytes of an odd name");
}

// Two source folders share one backup root and both hold an a.txt, so the relative path alone does
// not name one file.
TEST(CliExecutable, ARelativePathOfSeveralSourceFoldersIsNamedWithSource) {
    const fs::path one = test::make_scratch_dir("one");
    const fs::path two = test::make_scratch_dir("two");
    const fs::path root = test::make_scratch_dir("root");
    test::write_file(one / "a.txt", "one's");
    test::write_file(two / "a.txt", "two's");
    ASSERT_EQ(run_cli({"backup", one.string(), root.string(), "--new"}).exit_code, 0);
    // No --new this time: a second source joins the catalogue that the first run made.
    ASSERT_EQ(run_cli({"backup", two.string(), root.string()}).exit_code, 0);

    const CliResult ambiguous = run_cli({"versions", root.string(), "a.txt"});
    // Counts as a usage error, not a failure: the command has to be given again with --source. The
    // message lists the candidates, one indented path per line.
    EXPECT_EQ(ambiguous.exit_code, 2);
    // The folders are listed in canonical form, so a symbolic link in the scratch path must be
    // resolved before comparing.
    EXPECT_NE(ambiguous.err.find("  " + fs::canonical(one).string() + "\n"), std::string::npos)
        << ambiguous.err;
    EXPECT_NE(ambiguous.err.find("  " + fs::canonical(two).string() + "\n"), std::string::npos);

    for (const auto& [source, content] : {std::pair{one, "one's"}, std::pair{two, "two's"}}) {
        const auto rows = table_rows(
            run_cli({"versions", root.string(), "a.txt", "--source", source.string()}).out);
        ASSERT_EQ(rows.size(), 1U) << source;
        EXPECT_EQ(rows[0][5], "current");
        const fs::path target = test::make_scratch_dir("target");
        // Refused although the version id alone would single out one copy: an ambiguous path has
        // to be settled with --source first.
        EXPECT_EQ(
            run_cli({"restore", root.string(), "a.txt", rows[0][0], target.string()}).exit_code, 2);
        ASSERT_EQ(run_cli({"restore", root.string(), "a.txt", rows[0][0], target.string(),
                           "--source", source.string()})
                      .exit_code,
                  0);
        EXPECT_EQ(test::read_file(target / "a.txt"), content);
        const fs::path other = source == one ? two : one;
        // Names a folder that does have an a.txt, but not with this version id. The restore must
        // fail rather than write the other folder's content.
        const CliResult wrong = run_cli({"restore", root.string(), "a.txt", rows[0][0],
                                         target.string(), "--source", other.string()});
        EXPECT_EQ(wrong.exit_code, 1);
        EXPECT_NE(wrong.err.find("is not a version of a.txt"), std::string::npos) << wrong.err;
    }
}

// Removes one table from a valid catalogue. The tool must report that instead of creating the
// table again, which would hide the lost versions.
TEST(CliExecutable, ADamagedCatalogueIsRefusedAndLeftAsItIs) {
    const fs::path source = test::make_scratch_dir("source");
    const fs::path root = test::make_scratch_dir("root");
    test::write_file(source / "a.txt", "alpha");
    ASSERT_EQ(run_cli({"backup", source.string(), root.string(), "--new"}).exit_code, 0);
    // Uses the sqlite3 command-line program. With foreign keys off, the table is dropped without
    // first deleting its rows, so references to them cannot stop it or change other tables.
    ASSERT_EQ(std::system(("sqlite3 '" + (root / kCatalogueFileName).string() +
                           "' 'PRAGMA foreign_keys=OFF; DROP TABLE file_versions;'")
                              .c_str()),
              0);
    const std::string before = test::read_file(root / kCatalogueFileName);
    // Gives the run something new to record, so that an unchanged catalogue really means nothing
    // was written.
    test::write_file(source / "b.txt", "beta");
    const CliResult refused = run_cli({"backup", source.string(), root.string()});
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_NE(refused.err.find("is damaged: it has no table file_versions"), std::string::npos)
        << refused.err;
    // Compares the whole file byte for byte, which also rules out a new session or a changed
    // schema.
    EXPECT_EQ(test::read_file(root / kCatalogueFileName), before);
}

// A backup root found at another path (a drive mounted elsewhere, a renamed
// folder) restores every version, those recorded before the move included.
TEST(CliExecutable, EveryVersionRestoresAfterTheRootMoved) {
    const fs::path source = test::make_scratch_dir("source");
    // The root is a subfolder because it is renamed below: the new path must not exist yet, while
    // make_scratch_dir() returns a folder that does.
    const fs::path first_root = test::make_scratch_dir("drive-a") / "backups";
    fs::create_directory(first_root);
    test::write_file(source / "a.txt", "alpha");
    test::write_file(source / "docs" / "b.txt", "beta");
    set_mtime(source / "docs" / "b.txt", std::chrono::hours(48));
    ASSERT_EQ(run_cli({"backup", source.string(), first_root.string(), "--new"}).exit_code, 0);

    const fs::path moved_root = test::make_scratch_dir("drive-b") / "backups";
    fs::rename(first_root, moved_root);
    test::write_file(source / "docs" / "b.txt", "beta, edited");
    const CliResult second = run_cli({"backup", source.string(), moved_root.string()});
    ASSERT_EQ(second.exit_code, 0) << second.err;
    // a.txt is recognised at the new path and not taken for a new file, so its single version is
    // still the one recorded before the move.
    EXPECT_NE(second.err.find("Files unchanged: 1\n"), std::string::npos) << second.err;

    // Contents are listed newest first, as `versions` prints them. "alpha" and "beta" were
    // recorded under the old path, "beta, edited" under the new one.
    const std::vector<std::pair<std::string, std::vector<std::string>>> expected = {
        {"a.txt", {"alpha"}},
        {"docs/b.txt", {"beta, edited", "beta"}},
    };
    for (const auto& [relative_path, contents] : expected) {
        SCOPED_TRACE(relative_path);
        const auto rows = table_rows(run_cli({"versions", moved_root.string(), relative_path}).out);
        // Fatal, because the loop below reads `contents` by the same index.
        ASSERT_EQ(rows.size(), contents.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // A new folder for each version, so a restored file cannot be the one left by the
            // version before it.
            const fs::path target = test::make_scratch_dir("restored");
            const CliResult restored = run_cli(
                {"restore", moved_root.string(), relative_path, rows[i][0], target.string()});
            ASSERT_EQ(restored.exit_code, 0) << restored.err;
            EXPECT_EQ(test::read_file(target / relative_path), contents[i]);
        }
    }
}

TEST(CliExecutable, ARunGivenADayIsFiledUnderThatDay) {
    const fs::path source = test::make_scratch_dir("source");
    const fs::path root = test::make_scratch_dir("root");
    test::write_file(source / "notes.txt", "monday");
    set_mtime(source / "notes.txt", std::chrono::hours(48));
    ASSERT_EQ(run_cli({"backup", source.string(), root.string(), "--new", "--date", "2030-03-04"})
                  .exit_code,
              0);
    test::write_file(source / "notes.txt", "tuesday, longer");
    const CliResult second =
        run_cli({"backup", source.string(), root.string(), "--date=2030-03-05"});
    ASSERT_EQ(second.exit_code, 0) << second.err;

    EXPECT_TRUE(fs::is_directory(root / "2030-03-04"));
    EXPECT_TRUE(fs::is_directory(root / "2030-03-05"));
    const auto rows = table_rows(run_cli({"versions", root.string(), "notes.txt"}).out);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][2].substr(0, 10), "2030-03-05");
    EXPECT_EQ(rows[1][2].substr(0, 10), "2030-03-04");
    for (const auto& [row, content] :
         {std::pair{rows[0], "tuesday, longer"}, {rows[1], "monday"}}) {
        const fs::path target = test::make_scratch_dir("restored");
        ASSERT_EQ(
            run_cli({"restore", root.string(), "notes.txt", row[0], target.string()}).exit_code, 0);
        EXPECT_EQ(test::read_file(target / "notes.txt"), content);
    }
}

// Prepares a root with two finished backups and one damaged copy, then runs commands that are well
// formed but cannot succeed. They exit with 1, in contrast to the 2 of a usage error, and name the
// reason on standard error. The checks after the loop show that none of them left anything behind.
TEST(CliExecutable, FailuresExitOne) {
    const fs::path source = test::make_scratch_dir("source");
    const fs::path root = test::make_scratch_dir("root");
    const fs::path empty_root = test::make_scratch_dir("empty-root");
    test::write_file(source / "a.txt", "alpha");
    ASSERT_EQ(run_cli({"backup", source.string(), root.string(), "--new"}).exit_code, 0);
    test::write_file(source / "decayed.txt", "decays");
    ASSERT_EQ(run_cli({"backup", source.string(), root.string()}).exit_code, 0);
    const fs::path target = test::make_scratch_dir("target");
    std::string damaged_version;
    {
        // The stored copy of decayed.txt changes after it was backed up.
        BackupDatabase db(root / kCatalogueFileName);
        // The file was added by the second run and has one version, so front() is that version.
        const auto version = db.get_file_versions_by_path("decayed.txt").front();
        damaged_version = std::to_string(version.id);
        // "DECAYS" is as long as "decays", so the size gives nothing away and only the digest can
        // show the change.
        test::write_file(fs::path(version.backup_folder) / "decayed.txt", "DECAYS");
        db.close();
    }
    // The folder has to exist for the case of a source inside the backup root; otherwise the run
    // would stop at the missing source.
    fs::create_directories(root / "2024-01-01");
    test::write_file(root / "2024-01-01" / "old-copy.txt", "copy");

    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        const char* message;
    };
    // Each row gives the arguments and a part of the message that tells its failure from the
    // others. The existing root, with its catalogue, serves the rows whose fault lies elsewhere,
    // while empty_root serves those about a missing catalogue.
    const std::vector<Case> cases = {
        {"missing source",
         {"backup", (source / "gone").string(), root.string()},
         "Source directory does not exist"},
        {"missing backup root (drive not mounted)",
         {"backup", source.string(), (root / "not-mounted").string()},
         "does not exist; create the folder first"},
        {"backup root is a file",
         {"backup", source.string(), (source / "a.txt").string()},
         "is not a folder"},
        {"backup root without a catalogue: new, or a drive not connected",
         {"backup", source.string(), empty_root.string()},
         "holds no backup catalogue (kestrova.db): if it is a new backup root, pass --new to "
         "start a backup set there; otherwise the drive holding the backup may not be "
         "connected"},
        {"source is the backup root",
         {"backup", root.string(), root.string()},
         "the source directory is the backup root or lies inside it"},
        {"source inside the backup root",
         {"backup", (root / "2024-01-01").string(), root.string()},
         "the source directory is the backup root or lies inside it"},
        {"unknown file", {"versions", root.string(), "b.txt"}, "not in the catalogue"},
        {"no catalogue", {"versions", empty_root.string(), "a.txt"}, "no backup catalogue"},
        {"unknown version",
         {"restore", root.string(), "a.txt", "999", target.string()},
         "Version not found: 999"},
        {"restore without catalogue",
         {"restore", empty_root.string(), "a.txt", "1", target.string()},
         "no backup catalogue"},
        {"damaged stored copy",
         {"restore", root.string(), "decayed.txt", damaged_version, target.string()},
         "kestrova-cli: The stored copy of decayed.txt is damaged (its digest does not match the "
         "catalogue)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliResult result = run_cli(c.arguments);
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }
    // A missing root is not created: with a drive that is not mounted, the backup would otherwise
    // land in the empty mount point.
    EXPECT_FALSE(fs::exists(root / "not-mounted"));
    // The refused runs of the backup root itself made no session.
    BackupDatabase db(root / kCatalogueFileName);
    // The two successful backups made before the table.
    EXPECT_EQ(db.get_backup_sessions().size(), 2U);
    EXPECT_TRUE(fs::is_empty(empty_root)) << "reading or a refused backup creates nothing";
    // The restore of the damaged copy also wrote nothing, so a file with the wrong content is
    // never left in the target folder.
    EXPECT_TRUE(fs::is_empty(target));
}

}  // namespace
}  // namespace kestrova::cli
