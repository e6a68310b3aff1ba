// verify, rebuild and restore-folder as a script meets them: their command
// lines, what they print and their exit status.

#include <gtest/gtest.h>
#include <pty.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/cli_commands.h"
#include "cli/terminal_progress.h"
#include "engine/catalogue/database.h"
#include "engine/run/backup_root_lock.h"
#include "tests/cli/cli_process.h"
#include "tests/engine/run/trust_test_support.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/test_environment.h"

namespace kestrova::cli {
namespace {

std::string joined(const std::vector<std::string>& words) {
    std::string text;
    for (const auto& word : words) {
        text += "[" + word + "]";
    }
    return text;
}

// A backed-up source folder with two files, and its backup root.
struct BackedUp {
    fs::path source = test::make_scratch_dir("source");
    fs::path root = test::make_scratch_dir("root");

    BackedUp() {
        test::write_file(source / "a.txt", "alpha");
        test::write_file(source / "docs" / "b.txt", "bravo, longer");
        const CliResult backup = run_cli({"backup", source.string(), root.string(), "--new"});
        EXPECT_EQ(backup.exit_code, kExitSuccess) << backup.err;
    }

    fs::path catalogue() const { return root / kCatalogueFileName; }

    fs::path copy_of(const std::string& relative) const {
        return root /
               test::query_rows(catalogue(), "SELECT backup_date FROM backup_sessions")[0][0] /
               fs::canonical(source).relative_path() / relative;
    }
};

TEST(TrustCommandLine, ReadsVerifyRebuildAndRestoreFolder) {
    const auto verify = std::get<VerifyCommand>(parse_command_line({"verify", "/r"}));
    EXPECT_EQ(verify.backup_root, "/r");
    EXPECT_FALSE(verify.all_versions);
    EXPECT_TRUE(std::get<VerifyCommand>(parse_command_line({"verify", "--all-versions", "/r"}))
                    .all_versions);
    EXPECT_EQ(std::get<RebuildCommand>(parse_command_line({"rebuild", "/r"})).backup_root, "/r");

    const auto folder = std::get<RestoreFolderCommand>(
        parse_command_line({"restore-folder", "/r", "/s", "docs", "/t"}));
    EXPECT_EQ(folder.backup_root, "/r");
    EXPECT_EQ(folder.source_folder, "/s");
    EXPECT_EQ(folder.relative_folder, "docs");
    EXPECT_EQ(folder.target_dir, "/t");
    EXPECT_FALSE(folder.at);
    EXPECT_FALSE(folder.overwrite);
    const auto at = std::get<RestoreFolderCommand>(parse_command_line(
        {"restore-folder", "--overwrite", "/r", "/s", ".", "/t", "--at", "2024-03-01 10:00"}));
    EXPECT_EQ(at.at, "2024-03-01 10:00");
    EXPECT_TRUE(at.overwrite);
    EXPECT_EQ(std::get<RestoreFolderCommand>(parse_command_line({"restore-folder", "/r", "/s", "d",
                                                                 "/t", "--at=2024-03-01 10:00:30"}))
                  .at,
              "2024-03-01 10:00:30");
}

TEST(TrustCommandLine, RefusesWhatItDoesNotUnderstand) {
    const std::vector<std::vector<std::string>> cases = {
        {"verify"},
        {"verify", "r", "extra"},
        {"verify", "r", "--source", "s"},
        {"verify", "r", "--all-versions=yes"},
        {"rebuild"},
        {"rebuild", "r", "--all-versions"},
        {"restore-folder", "r", "s", "f"},
        {"restore-folder", "r", "s", "f", "t", "--at", "yesterday"},
        {"restore-folder", "r", "s", "f", "t", "--at", "2024-03-01"},
        {"restore-folder", "r", "s", "f", "t", "--at", "2024-02-30 10:00"},
        {"restore-folder", "r", "s", "f", "t", "--at", "2024-03-01 10:00", "--at",
         "2024-03-01 11:00"},
        {"restore-folder", "r", "s", "../up", "t"},
        {"restore-folder", "r", "s", "/abs", "t"},
        {"restore-folder", "r", "s", "", "t"},
        {"restore-folder", "r", "s", "f", "t", "--all-versions"},
        {"backup", "s", "r", "--overwrite"},
        {"restore", "r", "p", "7", "t", "--at", "2024-03-01 10:00"},
    };
    for (const auto& arguments : cases) {
        SCOPED_TRACE(joined(arguments));
        const auto parsed = parse_command_line(arguments);
        ASSERT_TRUE(std::holds_alternative<UsageError>(parsed));
        EXPECT_FALSE(std::get<UsageError>(parsed).message.empty());
    }
    const CliResult bad = run_cli({"restore-folder", "r", "s", "f", "t", "--at", "noon"});
    EXPECT_EQ(bad.exit_code, kExitUsage);
    EXPECT_NE(bad.err.find("--at needs a local time"), std::string::npos) << bad.err;
}

TEST(TrustProgress, TellsFilesBytesAndTheTimeLeft) {
    EXPECT_EQ(remaining_text(0.2), "about 1 s left");
    EXPECT_EQ(remaining_text(45), "about 45 s left");
    EXPECT_EQ(remaining_text(90), "about 2 min left");
    EXPECT_EQ(remaining_text(3700), "about 1 h 2 min left");
    const TaskProgress progress{120, 5000, 1288490189, 3650722202};
    EXPECT_EQ(progress_line("Verifying", progress, std::nullopt),
              "Verifying: 120/5000 files, 1.20 GB of 3.40 GB");
    EXPECT_EQ(progress_line("Verifying", progress, 130.0),
              "Verifying: 120/5000 files, 1.20 GB of 3.40 GB, about 2 min left");
}

TEST(TrustExecutable, VerifyTellsSoundDamagedAndMissingCopies) {
    struct Case {
        const char* name;
        void (*damage)(const BackedUp&);
        int exit_code;
        const char* line;
    };
    const std::vector<Case> cases = {
        {"sound", [](const BackedUp&) {}, kExitSuccess, "All 2 files verified\n"},
        {"damaged copy",
         [](const BackedUp& b) { test::write_file(b.copy_of("docs/b.txt"), "BRAVO, longer"); },
         kExitFailure, "Digest differs: docs/b.txt (version "},
        {"missing copy", [](const BackedUp& b) { fs::remove(b.copy_of("a.txt")); }, kExitFailure,
         "Missing copy: a.txt (version "},
        {"no digest, a note only",
         [](const BackedUp& b) {
             test::run_sql(b.catalogue(), "UPDATE file_versions SET md5_hash = NULL WHERE id = 1");
         },
         kExitSuccess, "Note: no digest recorded, cannot verify: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BackedUp backed_up;
        c.damage(backed_up);
        const CliResult result = run_cli({"verify", backed_up.root.string()});
        EXPECT_EQ(result.exit_code, c.exit_code) << result.err;
        EXPECT_NE(result.out.find(c.line), std::string::npos) << result.out;
        EXPECT_NE(result.out.find("Verified 2 copies: "), std::string::npos) << result.out;
        EXPECT_EQ(result.err.find('\r'), std::string::npos) << "no progress line into a file";
    }
}

// Runs the tool with standard error on a pseudo-terminal; answers what
// the terminal showed.
std::string terminal_output(const std::vector<std::string>& arguments, int& exit_code) {
    int terminal = -1;
    int tool_side = -1;
    EXPECT_EQ(::openpty(&terminal, &tool_side, nullptr, nullptr, nullptr), 0);
    std::vector<std::string> words;
    std::vector<char*> argv = tool_argv(words, arguments);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, tool_side, 2);
    posix_spawn_file_actions_addclose(&actions, terminal);
    pid_t child = 0;
    EXPECT_EQ(::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(tool_side);
    std::string shown;
    char buffer[4096];
    for (ssize_t got; (got = ::read(terminal, buffer, sizeof buffer)) > 0;) {
        shown.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(terminal);
    exit_code = exit_status_of(child);
    return shown;
}

TEST(TrustExecutable, VerifyShowsItsProgressOnATerminal) {
    const BackedUp backed_up;
    int exit_code = -1;
    const std::string shown = terminal_output({"verify", backed_up.root.string()}, exit_code);
    EXPECT_EQ(exit_code, kExitSuccess) << shown;
    EXPECT_NE(shown.find("Verifying: 2/2 files, 18.00 B of 18.00 B"), std::string::npos) << shown;
    // The log lines go above the progress line, which is cleared at the end.
    EXPECT_NE(shown.find("\r                                        \r"), std::string::npos)
        << shown;
    EXPECT_NE(shown.find(" - BackupEngine - INFO - Verified 2 copies: "), std::string::npos)
        << shown;
}

TEST(TrustExecutable, VerifyAndRebuildStayAwayWhileABackupRuns) {
    const BackedUp backed_up;
    BackupRootLock running;
    ASSERT_EQ(running.try_acquire(backed_up.root), BackupRootLock::Outcome::acquired);
    for (const char* command : {"verify", "rebuild"}) {
        SCOPED_TRACE(command);
        const CliResult refused = run_cli({command, backed_up.root.string()});
        EXPECT_EQ(refused.exit_code, kExitFailure);
        EXPECT_NE(refused.err.find("kestrova-cli: a backup is running on the backup root"),
                  std::string::npos)
            << refused.err;
    }
}

TEST(TrustExecutable, RebuildListsEveryVersionAgainAfterTheCatalogueWasDeleted) {
    const BackedUp backed_up;
    test::write_file(backed_up.source / "a.txt", "alpha, changed");
    ASSERT_EQ(run_cli({"backup", backed_up.source.string(), backed_up.root.string()}).exit_code,
              kExitSuccess);
    const auto before = test::listed_versions(backed_up.catalogue());
    const std::string versions_before = run_cli({"versions", backed_up.root.string(), "a.txt"}).out;
    fs::remove(backed_up.catalogue());

    const CliResult rebuilt = run_cli({"rebuild", backed_up.root.string()});

    EXPECT_EQ(rebuilt.exit_code, kExitSuccess) << rebuilt.err;
    EXPECT_NE(rebuilt.out.find("Rebuilt the catalogue (it was missing): 2 sessions"),
              std::string::npos)
        << rebuilt.out;
    EXPECT_NE(rebuilt.err.find("FAT keeps two seconds"), std::string::npos) << rebuilt.err;
    EXPECT_EQ(test::listed_versions(backed_up.catalogue()), before);
    EXPECT_EQ(run_cli({"versions", backed_up.root.string(), "a.txt"}).out, versions_before);

    const CliResult again = run_cli({"rebuild", backed_up.root.string()});
    EXPECT_EQ(again.exit_code, kExitFailure);
    EXPECT_NE(again.err.find("is sound; nothing was rebuilt"), std::string::npos) << again.err;

    const fs::path mount_point = test::make_scratch_dir("unplugged");
    const CliResult empty = run_cli({"rebuild", mount_point.string()});
    EXPECT_EQ(empty.exit_code, kExitFailure);
    EXPECT_NE(empty.err.find("holds no dated backup folders"), std::string::npos) << empty.err;
    EXPECT_TRUE(fs::is_empty(mount_point));
}

TEST(TrustExecutable, RestoreFolderExitsByWhatItRestored) {
    const test::ScopedEnvironment utc("TZ", "UTC");
    const BackedUp backed_up;
    test::set_newest_session_start(backed_up.catalogue(), "2024-03-01 10:00:00");
    const std::string root = backed_up.root.string();
    const std::string source = backed_up.source.string();
    const fs::path partly = test::make_scratch_dir("partly");
    test::write_file(partly / "a.txt", "mine");
    const fs::path full = test::make_scratch_dir("full");
    test::write_file(full / "a.txt", "mine");
    test::write_file(full / "docs" / "b.txt", "mine too");

    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int exit_code;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"everything restored",
         {"restore-folder", root, source, ".", test::make_scratch_dir("t").string()},
         kExitSuccess,
         "Restored 2 of 2 files"},
        {"one file already there",
         {"restore-folder", root, source, ".", partly.string()},
         kExitPartial,
         "Skipped (already there; --overwrite replaces it): a.txt"},
        {"every file already there",
         {"restore-folder", root, source, ".", full.string()},
         kExitFailure,
         "Restored 0 of 2 files"},
        {"before the first run",
         {"restore-folder", root, source, "docs", test::make_scratch_dir("t").string(), "--at",
          "2024-03-01 09:59:59"},
         kExitFailure,
         "no file below docs of "},
        {"a source folder never backed up",
         {"restore-folder", root, "/nowhere", ".", test::make_scratch_dir("t").string()},
         kExitFailure,
         "holds no files from the source folder /nowhere"},
        {"no catalogue",
         {"restore-folder", test::make_scratch_dir("empty").string(), source, ".",
          test::make_scratch_dir("t").string()},
         kExitFailure,
         "no backup catalogue"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliResult result = run_cli(c.arguments);
        EXPECT_EQ(result.exit_code, c.exit_code) << result.out << result.err;
        EXPECT_NE((result.out + result.err).find(c.message), std::string::npos)
            << result.out << result.err;
    }
    EXPECT_EQ(test::read_file(partly / "a.txt"), "mine");
    EXPECT_EQ(test::read_file(partly / "docs" / "b.txt"), "bravo, longer");

    const CliResult replaced = run_cli({"restore-folder", root, source, "docs", full.string(),
                                        "--overwrite", "--at", "2024-03-01 10:00"});
    EXPECT_EQ(replaced.exit_code, kExitSuccess) << replaced.err;
    EXPECT_EQ(test::read_file(full / "docs" / "b.txt"), "bravo, longer");
    EXPECT_EQ(test::read_file(full / "a.txt"), "mine") << "outside the folder restored";
    EXPECT_EQ(fs::last_write_time(full / "docs" / "b.txt"),
              fs::last_write_time(backed_up.source / "docs" / "b.txt"));
}

}  // namespace
}  // namespace kestrova::cli
