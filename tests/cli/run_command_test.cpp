// kestrova-cli run: the application's settings, written by the test through
// the settings store into the test world's XDG_CONFIG_HOME, backed up by the
// real tool in a child process as the Backup tab's "Run Backup Now" backs
// them up: the same folders and rules, the same refusals, the same records.

#include <gmock/gmock.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QDate>
#include <QSettings>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "app/settings/path_text.h"
#include "app/settings/settings.h"
#include "cli/cli_commands.h"
#include "engine/catalogue/database.h"
#include "engine/run/backup_root_lock.h"
#include "tests/cli/cli_process.h"
#include "tests/support/deep_folders.h"
#include "tests/support/small_drive.h"
#include "tests/support/test_environment.h"

namespace kestrova::cli {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr std::size_t kMiB = 1024 * 1024;

std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

class CliRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        QSettings store(QSettings::NativeFormat, QSettings::UserScope, "Kestrova", "Kestrova");
        store.clear();
        store.sync();
        root_ = test::make_scratch_dir("backup-root");
        docs_ = test::make_scratch_dir("docs");
        photos_ = test::make_scratch_dir("photos");
        test::write_file(docs_ / "letter.txt", "dear reader");
        test::write_file(photos_ / "cat.jpg", "a cat");
    }

    // The settings the first-run wizard leaves, with these folders.
    void configure(const QStringList& folders) {
        AppSettings settings;
        settings.set_setup_complete(true);
        settings.set_source_directory("/");
        settings.set_backup_directory(path_to_qstring(root_));
        settings.set_included_folders(folders);
        settings.sync();
    }

    template <typename Change>
    void change_settings(Change change) {
        AppSettings settings;
        change(settings);
        settings.sync();
    }

    // The settings file as the tool left it (read as text: this process's
    // settings handles may hold what they read before the tool ran).
    static std::string settings_file() {
        return test::read_file(fs::path(std::getenv("XDG_CONFIG_HOME")) / "Kestrova" /
                               "Kestrova.conf");
    }

    fs::path catalogue() const { return root_ / kCatalogueFileName; }

    // "docs" or "photos" for a source folder the catalogue names.
    std::string name_of(const std::string& source) const {
        for (const auto& [folder, name] :
             {std::pair{docs_, "docs"}, std::pair{photos_, "photos"}}) {
            if (fs::path(source) == fs::canonical(folder)) {
                return name;
            }
        }
        return source;
    }

    // "relative path @ docs|photos" of every file in the catalogue.
    std::vector<std::string> backed_up() {
        std::vector<std::string> files;
        if (!fs::exists(catalogue())) {
            return files;
        }
        BackupDatabase db(catalogue());
        for (const auto& file : db.get_all_files(true)) {
            for (const std::string& source : db.get_source_directories_of(file.relative_path)) {
                files.push_back(file.relative_path + " @ " + name_of(source));
            }
        }
        std::sort(files.begin(), files.end());
        return files;
    }

    fs::path root_;
    fs::path docs_;
    fs::path photos_;
};

TEST_F(CliRunTest, BacksUpEveryFolderOfTheSettingsWithTheirRulesAndRecordsTheDay) {
    test::write_file(docs_ / "image.iso", "left out by its pattern");
    test::write_file(docs_ / "large.bin", std::string(2 * kMiB, 'l'));
    test::write_file(docs_ / "private" / "diary.txt", "left out with its folder");
    configure({path_to_qstring(docs_), path_to_qstring(photos_)});
    change_settings([&](AppSettings& settings) {
        settings.set_excluded_folders({path_to_qstring(docs_ / "private")});
        settings.set_excluded_file_types_text("*.iso\n");
        settings.set_exclude_large_files(true);
        settings.set_max_file_size_mb(1);
    });

    const QString day_before = date_text(QDate::currentDate());
    const CliResult ran = run_cli({"run"});
    const QString day_after = date_text(QDate::currentDate());
    ASSERT_EQ(ran.exit_code, kExitSuccess) << ran.err;
    EXPECT_THAT(ran.err, HasSubstr("kestrova-cli: [1/2] backing up " + docs_.string()));
    EXPECT_THAT(ran.err, HasSubstr("kestrova-cli: [2/2] backing up " + photos_.string()));
    EXPECT_THAT(backed_up(), ElementsAre("cat.jpg @ photos", "letter.txt @ docs"));

    const std::string stored = settings_file();
    EXPECT_THAT(stored, testing::AnyOf(HasSubstr("last_backup_date=" + day_before.toStdString()),
                                       HasSubstr("last_backup_date=" + day_after.toStdString())));
    {
        BackupDatabase db(catalogue());
        EXPECT_THAT(stored, HasSubstr("backup_catalogue_id=" + db.catalogue_id()))
            << "the set the run started is the known one now";
    }

    // What was backed up restores byte for byte.
    const auto versions = table_rows(
        run_cli({"versions", root_.string(), "letter.txt", "--source", docs_.string()}).out);
    ASSERT_EQ(versions.size(), 1U);
    const fs::path target = test::make_scratch_dir("restored");
    ASSERT_EQ(run_cli({"restore", root_.string(), "letter.txt", versions[0][0], target.string(),
                       "--source", docs_.string()})
                  .exit_code,
              kExitSuccess);
    EXPECT_EQ(test::read_file(target / "letter.txt"), "dear reader");
}

// Each refusal of "Run Backup Now" refuses the tool too: nothing is backed
// up, no catalogue is made, and the day of the last backup stays.
TEST_F(CliRunTest, IsRefusedWhereTheBackupTabRefuses) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string said;
    };
    const Case cases[] = {
        {"nothing configured", [] {}, "no backup is configured"},
        {"the drive is not connected",
         [&] {
             configure({path_to_qstring(docs_)});
             change_settings([](AppSettings& s) { s.set_last_backup_date("2026-12-01"); });
         },
         "is not available: This folder no longer holds the backup catalogue (kestrova.db) of "
         "the backups made there. The drive that holds the backup may not be connected"},
        {"another backup set is there",
         [&] {
             BackupDatabase(catalogue()).close();
             configure({path_to_qstring(docs_)});
             change_settings([](AppSettings& s) {
                 s.set_backup_catalogue_id("0123456789abcdef0123456789abcdef");
                 s.set_last_backup_date("2026-12-01");
             });
         },
         "is not available: The kestrova.db in this folder belongs to another backup set."},
        {"no folder is a full path",
         [&] {
             configure({"docs", "./photos"});
         },
         "No folders to back up are selected, so nothing was backed up."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        c.arrange();
        const bool had_catalogue = fs::exists(catalogue());
        const std::string before =
            fs::exists(fs::path(std::getenv("XDG_CONFIG_HOME")) / "Kestrova" / "Kestrova.conf")
                ? settings_file()
                : std::string();
        const CliResult refused = run_cli({"run"});
        EXPECT_EQ(refused.exit_code, kExitFailure) << refused.err;
        EXPECT_THAT(refused.err, HasSubstr(c.said));
        EXPECT_THAT(refused.err, Not(HasSubstr("backing up")));
        EXPECT_EQ(fs::exists(catalogue()), had_catalogue);
        EXPECT_THAT(backed_up(), testing::IsEmpty());
        if (!before.empty()) {
            EXPECT_EQ(settings_file(), before) << "no day of a last backup recorded";
        }
    }
}

// A relative entry is never looked up in the working folder: it is left
// out, said so, and the run ends as a partial one.
TEST_F(CliRunTest, AnEntryThatIsNotAFullPathIsLeftOutAndTheOthersBackedUp) {
    const fs::path working = test::make_scratch_dir("working");
    test::write_file(working / "docs" / "stray.txt", "not chosen");
    ASSERT_EQ(::chdir(working.c_str()), 0);
    configure({path_to_qstring(photos_), "docs"});

    const CliResult ran = run_cli({"run"});
    EXPECT_EQ(ran.exit_code, kExitPartial) << ran.err;
    EXPECT_THAT(ran.err, HasSubstr("Skipping folder entry \"docs\": it is not a full path."));
    EXPECT_THAT(ran.err, HasSubstr("1 entr(ies) of the folder selection were left out"));
    EXPECT_THAT(backed_up(), ElementsAre("cat.jpg @ photos"));
}

TEST_F(CliRunTest, AFolderWithFailedFilesExitsThreeAndAnotherRunOnTheRootOne) {
    configure({path_to_qstring(docs_), path_to_qstring(photos_)});
    const fs::path deep = test::make_too_deep_folders(docs_);
    const CliResult partial = run_cli({"run"});
    test::remove_too_deep_folders(deep);
    EXPECT_EQ(partial.exit_code, kExitPartial) << partial.err;
    EXPECT_THAT(partial.err,
                HasSubstr("kestrova-cli: the backup completed with 1 failed file(s) or folder(s)"));

    BackupRootLock other_run;
    ASSERT_EQ(other_run.try_acquire(root_), BackupRootLock::Outcome::acquired);
    const CliResult refused = run_cli({"run"});
    EXPECT_EQ(refused.exit_code, kExitFailure);
    EXPECT_EQ(count_of(refused.err, "another backup run is using the backup root"), 2U)
        << refused.err;
    EXPECT_THAT(refused.err, HasSubstr("2 of 2 folder(s) were not backed up"));
    BackupDatabase db(catalogue());
    EXPECT_EQ(db.get_backup_sessions().size(), 2U) << "no session of the refused run";
}

// The settings' minimum, unless the command line gives one: a minimum no
// drive has refuses every folder's copies, each in its own check.
TEST_F(CliRunTest, KeepsTheMinimumFreeSpaceOfTheSettingsOrOfTheCommandLine) {
    configure({path_to_qstring(docs_), path_to_qstring(photos_)});
    change_settings([](AppSettings& settings) {
        settings.set_min_free_space_mb(std::numeric_limits<int>::max());
    });
    const CliResult refused = run_cli({"run"});
    EXPECT_EQ(refused.exit_code, kExitFailure);
    EXPECT_EQ(count_of(refused.err, "Backup failed: Not enough space on the backup drive: "), 2U)
        << refused.err;
    EXPECT_THAT(backed_up(), testing::IsEmpty());

    const CliResult ran = run_cli({"run", "--min-free-space-mb", "0"});
    EXPECT_EQ(ran.exit_code, kExitSuccess) << ran.err;
    EXPECT_THAT(backed_up(), ElementsAre("cat.jpg @ photos", "letter.txt @ docs"));

    change_settings([](AppSettings& settings) { settings.set_min_free_space_mb(0); });
    test::write_file(docs_ / "new.txt", "new");
    const CliResult given = run_cli({"run", "--min-free-space-mb=9000000000000"});
    EXPECT_EQ(given.exit_code, kExitFailure);
    EXPECT_THAT(given.err, HasSubstr("Not enough space on the backup drive: "));
}

// ---- On a small drive -----------------------------------------------------

// The backup root is a small tmpfs, mounted in a mount namespace of the
// test process alone, which the tool inherits; that needs root, and the
// cases are skipped elsewhere.
class CliSmallDriveTest : public CliRunTest {
protected:
    void SetUp() override {
        CliRunTest::SetUp();
        if (const auto why_not = test::enter_own_mount_namespace()) {
            GTEST_SKIP() << *why_not;
        }
        test::mount_small_drive(root_, 8 * kMiB);
    }
};

TEST_F(CliSmallDriveTest, EachFolderChecksItsOwnSpace) {
    test::write_file(docs_ / "big.bin", std::string(6 * kMiB, 'b'));
    configure({path_to_qstring(docs_), path_to_qstring(photos_)});

    const CliResult ran = run_cli({"run", "--min-free-space-mb", "2"});
    EXPECT_EQ(ran.exit_code, kExitFailure);
    EXPECT_THAT(ran.err, HasSubstr("Backup failed: Not enough space on the backup drive: 8.00 MB "
                                   "needed, "));
    EXPECT_THAT(ran.err, HasSubstr("1 of 2 folder(s) were not backed up"));
    EXPECT_THAT(backed_up(), ElementsAre("cat.jpg @ photos"));
}

TEST_F(CliSmallDriveTest, WithRetentionOnTheRunRemovesOldVersionsAndThenFits) {
    // Each content an hour apart, so that each run sees a change.
    const auto change = [&](char content, int hours_ago) {
        test::write_file(docs_ / "a.bin", std::string(3 * kMiB, content));
        set_mtime(docs_ / "a.bin", std::chrono::hours(hours_ago));
    };
    const auto backup_on = [&](const char* day, char content) {
        change(content, content == '1' ? 3 : 2);
        return run_cli({"backup", docs_.string(), root_.string(), "--new", "--date", day,
                        "--min-free-space-mb", "0"});
    };
    ASSERT_EQ(backup_on("2024-03-01", '1').exit_code, kExitSuccess);
    ASSERT_EQ(backup_on("2024-03-02", '2').exit_code, kExitSuccess);
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(catalogue().c_str(), &db), SQLITE_OK);
        ASSERT_EQ(
            sqlite3_exec(db, "UPDATE backup_sessions SET created_at = backup_date || ' 12:00:00'",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
        sqlite3_close(db);
    }
    change('3', 1);
    configure({path_to_qstring(docs_)});
    change_settings([](AppSettings& settings) {
        settings.set_min_free_space_mb(1);
        settings.set_keep_versions_days(30);
    });

    const CliResult ran = run_cli({"run"});
    ASSERT_EQ(ran.exit_code, kExitSuccess) << ran.err;
    EXPECT_THAT(ran.err, HasSubstr("; removing the versions older than 30 day(s) that retention "
                                   "allows"));
    EXPECT_THAT(ran.err, HasSubstr("Removed 1 version(s) older than 30 day(s) from the catalogue"));
    // Once the run is complete, retention also removes the version of
    // March 2, which the new one replaced: it is as old as that of March 1.
    EXPECT_THAT(ran.err, HasSubstr("Retention: removed 1 version(s) older than 30 day(s)"));
    const auto versions = table_rows(run_cli({"versions", root_.string(), "a.bin"}).out);
    ASSERT_EQ(versions.size(), 1U);
    for (const auto& version : versions) {
        const fs::path target = test::make_scratch_dir("restored");
        ASSERT_EQ(
            run_cli({"restore", root_.string(), "a.bin", version[0], target.string()}).exit_code,
            kExitSuccess);
        EXPECT_EQ(test::read_file(target / "a.bin"),
                  std::string(3 * kMiB, version[2] == "2024-03-02" ? '2' : '3'));
    }
}

}  // namespace
}  // namespace kestrova::cli
