// kestrova-cli prune: its command line, its output and its exit codes.

#include "cli/prune_command.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_commands.h"
#include "engine/catalogue/database.h"
#include "engine/run/backup_engine.h"
#include "engine/run/backup_root_lock.h"
#include "platform/file_system.h"
#include "platform/path_text.h"
#include "tests/support/test_environment.h"

namespace kestrova::cli {
namespace {

namespace fs = std::filesystem;

std::string joined(const std::vector<std::string>& words) {
    std::string text;
    for (const auto& word : words) {
        text += "[" + word + "]";
    }
    return text;
}

TEST(PruneCommandLine, ReadsTheRootTheDaysAndTheSwitches) {
    const auto plain = parse_command_line({"prune", "/r", "--older-than", "30"});
    ASSERT_TRUE(std::holds_alternative<PruneCommand>(plain));
    const auto& command = std::get<PruneCommand>(plain);
    EXPECT_EQ(command.backup_root, "/r");
    EXPECT_EQ(command.older_than_days, 30);
    EXPECT_FALSE(command.dry_run);
    EXPECT_FALSE(command.include_deleted);

    const auto all = std::get<PruneCommand>(parse_command_line(
        {"prune", "--include-deleted", "--older-than=0", "--dry-run", "--", "-root"}));
    EXPECT_EQ(all.backup_root, "-root");
    EXPECT_EQ(all.older_than_days, 0);
    EXPECT_TRUE(all.dry_run);
    EXPECT_TRUE(all.include_deleted);

    const std::vector<std::vector<std::string>> refused = {
        {"prune", "/r"},
        {"prune", "--older-than", "3"},
        {"prune", "/r", "/s", "--older-than", "3"},
        {"prune", "", "--older-than", "3"},
        {"prune", "/r", "--older-than"},
        {"prune", "/r", "--older-than", "-1"},
        {"prune", "/r", "--older-than", "+1"},
        {"prune", "/r", "--older-than", "1.5"},
        {"prune", "/r", "--older-than", "ten"},
        {"prune", "/r", "--older-than", "99999999999999999999"},
        {"prune", "/r", "--older-than", "10000001"},
        {"prune", "/r", "--older-than", "1", "--older-than", "2"},
        {"prune", "/r", "--older-than", "1", "--dry-run", "--dry-run"},
        {"prune", "/r", "--older-than", "1", "--dry-run=yes"},
        {"prune", "/r", "--older-than", "1", "--source", "/s"},
    };
    for (const auto& arguments : refused) {
        SCOPED_TRACE(joined(arguments));
        const auto parsed = parse_command_line(arguments);
        ASSERT_TRUE(std::holds_alternative<UsageError>(parsed));
        EXPECT_EQ(std::get<UsageError>(parsed).message.rfind("prune: ", 0), 0u);
    }
    EXPECT_NE(std::string(usage_text())
                  .find("kestrova-cli prune BACKUP_ROOT --older-than DAYS [--dry-run] "
                        "[--include-deleted]"),
              std::string::npos);
}

class PruneCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        source_ = test::make_scratch_dir("source");
        root_ = test::make_scratch_dir("root");
    }

    void back_up(const std::string& content, const std::string& date) {
        test::write_file(source_ / "a.txt", content);
        BackupEngine engine(root_ / kCatalogueFileName, source_, root_, {}, {}, std::nullopt, {},
                            true);
        ASSERT_TRUE(engine.run_backup(date));
        engine.close();
    }

    // Every session started `days` days ago.
    void age_sessions(int days) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((root_ / kCatalogueFileName).c_str(), &db), SQLITE_OK);
        const std::string sql = "UPDATE backup_sessions SET created_at = datetime('now', '-" +
                                std::to_string(days) + " days')";
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }

    int prune(const PruneCommand& command) {
        out_.str("");
        err_.str("");
        return run_prune_command(command, out_, err_);
    }

    fs::path source_;
    fs::path root_;
    std::ostringstream out_;
    std::ostringstream err_;
};

TEST_F(PruneCommandTest, PrintsEachVersionAndWhatWasFreedTheSameWithADryRun) {
    back_up("one", "2024-03-01");
    back_up("second", "2024-03-02");
    age_sessions(10);
    const std::string line = "a.txt\t" +
                             platform::path_to_utf8(platform::resolved_absolute(source_)) +
                             "\t2024-03-01\t3\n";

    EXPECT_EQ(prune({root_, 11, false, false}), kExitSuccess) << err_.str();
    EXPECT_EQ(out_.str(),
              "Removed 0 version(s) and deleted 0 copy file(s), freeing 0.00 B (0 bytes)\n");

    EXPECT_EQ(prune({root_, 9, true, false}), kExitSuccess) << err_.str();
    EXPECT_EQ(out_.str(), line +
                              "Would remove 1 version(s) and delete 1 copy file(s), freeing "
                              "3.00 B (3 bytes); nothing was changed (--dry-run)\n");
    EXPECT_EQ(prune({root_, 9, false, false}), kExitSuccess) << err_.str();
    EXPECT_EQ(out_.str(),
              line + "Removed 1 version(s) and deleted 1 copy file(s), freeing 3.00 B (3 bytes)\n");
    EXPECT_TRUE(err_.str().empty()) << err_.str();
}

TEST_F(PruneCommandTest, FailsWithoutACatalogueAndBesideABackup) {
    EXPECT_EQ(prune({root_, 0, false, false}), kExitFailure);
    EXPECT_EQ(err_.str(), "kestrova-cli: no backup catalogue at " +
                              (root_ / kCatalogueFileName).native() + "\n");
    EXPECT_EQ(prune({root_ / "missing", 0, false, false}), kExitFailure);
    EXPECT_NE(err_.str().find("is not a folder"), std::string::npos) << err_.str();
    EXPECT_FALSE(fs::exists(root_ / "missing"));

    back_up("one", "2024-03-01");
    BackupRootLock running;
    ASSERT_EQ(running.try_acquire(root_), BackupRootLock::Outcome::acquired);
    EXPECT_EQ(prune({root_, 0, true, false}), kExitFailure);
    EXPECT_NE(err_.str().find("a backup run is using the backup root"), std::string::npos)
        << err_.str();
    EXPECT_TRUE(out_.str().empty()) << out_.str();
}

}  // namespace
}  // namespace kestrova::cli
