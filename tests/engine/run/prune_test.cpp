// Retention end to end: real runs over several days, then prunes of the
// backup root. What goes, what stays, that every remaining version still
// restores, and that a prune never deletes what it must not.

#include "engine/run/prune.h"

#include <gmock/gmock.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/run/backup_root_lock.h"
#include "engine/run/catalogue_rebuild.h"
#include "engine/run/prune_journal.h"
#include "engine/run/retention_rule.h"
#include "platform/file_system.h"
#include "platform/path_text.h"
#include "tests/engine/run/run_test_fixture.h"
#include "tests/engine/run/trust_test_support.h"

namespace kestrova::test {
namespace {

namespace fs = std::filesystem;
using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using ::testing::UnorderedElementsAre;

constexpr std::time_t kMarch2024 = 1709280000;

// Every prune of these tests runs at noon UTC on the last day of March
// 2024; each session started at noon of its own day (date_sessions), so a
// run of March 1 is 30 days old.
const std::chrono::system_clock::time_point kNow =
    std::chrono::sys_days{std::chrono::year{2024} / std::chrono::March / 31} +
    std::chrono::hours(12);

class PruneTest : public RunTest {
protected:
    void exec(const std::string& sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(catalogue().c_str(), &db), SQLITE_OK);
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
            << sql << ": " << (error ? error : "");
        sqlite3_free(error);
        sqlite3_close(db);
    }

    long long count(const std::string& sql) {
        sqlite3* db = nullptr;
        long long value = -1;
        sqlite3_open(catalogue().c_str(), &db);
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            value = sqlite3_column_int64(statement, 0);
        }
        sqlite3_finalize(statement);
        sqlite3_close(db);
        return value;
    }

    void date_sessions() {
        exec("UPDATE backup_sessions SET created_at = backup_date || ' 12:00:00'");
    }

    // Writes a source file with a modification time a minute after the
    // previous write's, so that every run sees the change.
    void change(const std::string& name, const std::string& content) {
        write_file(source_ / name, content);
        set_modified(source_ / name, kMarch2024 + 60 * ++writes_);
    }

    PruneResult prune(std::int64_t days, bool dry_run = false, bool include_deleted = false,
                      CancelFlag cancel = {}) {
        BackupDatabase db(catalogue());
        PruneOptions options;
        options.older_than_days = days;
        options.dry_run = dry_run;
        options.include_deleted = include_deleted;
        options.now = kNow;
        options.cancel = cancel;
        PruneResult result = prune_backup_root(db, platform::resolved_absolute(root_), options,
                                               *logging::get(logging::kEngineLogger));
        db.close();
        return result;
    }

    // "path @ day" of each version the prune named.
    static std::vector<std::string> named(const PruneResult& result) {
        std::vector<std::string> names;
        for (const PrunedVersion& version : result.versions) {
            names.push_back(version.relative_path + " @ " + version.backup_date);
        }
        return names;
    }

    // "path @ day: content" of every version in the catalogue, each restored.
    std::vector<std::string> restore_everything() {
        auto engine = make_engine(source_);
        std::vector<std::string> restored;
        for (const FileRecord& file : engine->db().get_all_files(true)) {
            for (const FileVersion& version : engine->db().get_file_versions(file.id)) {
                const fs::path target = make_scratch_dir("restored");
                EXPECT_TRUE(engine->restore_file(file.relative_path, version.id, target))
                    << file.relative_path << " " << version.id;
                restored.push_back(file.relative_path + " @ " + version.backup_date + ": " +
                                   read_file(target / file.relative_path));
            }
        }
        engine->close();
        return restored;
    }

    // Every entry below the root but the catalogue's own files, relative.
    std::vector<std::string> tree() const {
        std::vector<std::string> entries;
        for (const auto& entry : fs::recursive_directory_iterator(root_)) {
            const std::string name = platform::path_to_utf8(entry.path().lexically_relative(root_));
            if (!name.starts_with("kestrova.db")) {
                entries.push_back(name);
            }
        }
        std::sort(entries.begin(), entries.end());
        return entries;
    }

    // The copy folder of the source below the dated folder of `date`, relative.
    std::string copies_of(const std::string& date) const {
        return platform::path_to_utf8(
            copy_folder(date).lexically_relative(platform::resolved_absolute(root_)));
    }

    // a.txt holds "one" on March 1 and "two" on March 2.
    void back_up_two_days_of_a() {
        change("a.txt", "one");
        ASSERT_TRUE(run("2024-03-01"));
        change("a.txt", "two");
        ASSERT_TRUE(run("2024-03-02"));
        date_sessions();
    }

    int writes_ = 0;
};

// Three days: a.txt changes every day, b.txt never, sub/c.txt is deleted
// on the second day.
TEST_F(PruneTest, RemovesReplacedAndLongDeletedVersionsAndTheirCopiesOnly) {
    change("a.txt", "a one");
    change("b.txt", "b always");
    change("sub/c.txt", "c before it went");
    ASSERT_TRUE(run("2024-03-01"));
    change("a.txt", "a two!");
    fs::remove_all(source_ / "sub");
    ASSERT_TRUE(run("2024-03-02"));
    change("a.txt", "a three");
    ASSERT_TRUE(run("2024-03-03"));
    date_sessions();
    const std::string day1 = copies_of("2024-03-01");

    // 29 days: only March 1 is older; its a.txt was replaced, its b.txt is
    // the newest, and c.txt has been deleted for 29 days, not more.
    const PruneResult dry = prune(29, true);
    EXPECT_EQ(dry.outcome, PruneOutcome::completed);
    EXPECT_THAT(named(dry), ElementsAre("a.txt @ 2024-03-01"));
    EXPECT_EQ(dry.copies_deleted, 1u);
    EXPECT_EQ(dry.bytes_freed, 5u);
    const PruneResult first = prune(29);
    EXPECT_EQ(first.outcome, PruneOutcome::completed);
    EXPECT_EQ(named(first), named(dry));
    EXPECT_EQ(first.copies_deleted, 1u);
    EXPECT_EQ(first.bytes_freed, 5u);
    EXPECT_FALSE(fs::exists(root_ / day1 / "a.txt"));
    EXPECT_THAT(restore_everything(),
                UnorderedElementsAre("a.txt @ 2024-03-03: a three", "a.txt @ 2024-03-02: a two!",
                                     "b.txt @ 2024-03-01: b always",
                                     "sub/c.txt @ 2024-03-01: c before it went"));

    // 28 days: March 2 goes too, and c.txt, deleted for 29 days.
    const PruneResult second = prune(28);
    EXPECT_THAT(named(second), ElementsAre("a.txt @ 2024-03-02", "sub/c.txt @ 2024-03-01"));
    EXPECT_EQ(second.copies_deleted, 2u);
    EXPECT_EQ(second.bytes_freed, 6u + 16u);
    EXPECT_THAT(restore_everything(), UnorderedElementsAre("a.txt @ 2024-03-03: a three",
                                                           "b.txt @ 2024-03-01: b always"));
    // March 2 held nothing else and went whole; March 1 keeps b.txt, its
    // emptied sub folder went. The sessions stay: they are the history.
    const std::string day3 = copies_of("2024-03-03");
    std::vector<std::string> left = tree();
    left.erase(std::remove_if(
                   left.begin(), left.end(),
                   [&](const std::string& entry) { return !fs::is_regular_file(root_ / entry); }),
               left.end());
    EXPECT_THAT(left, UnorderedElementsAre(day1 + "/.kestrova-session-1", day1 + "/b.txt",
                                           day3 + "/.kestrova-session-3", day3 + "/a.txt"));
    EXPECT_FALSE(fs::exists(root_ / "2024-03-02"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM backup_sessions"), 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM files WHERE relative_path = 'sub/c.txt'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM source_files"), 2);
    EXPECT_FALSE(read_prune_journal(root_).present);

    // The next run finds everything as it left it.
    ASSERT_TRUE(run("2024-03-04"));
    EXPECT_THAT(texts(), Contains("Unchanged files: 2"));
}

// A run with retention on removes, once its session is complete, what
// retention allows; the sessions of these tests are years older than the
// run's "now".
TEST_F(PruneTest, ARunWithRetentionOnRemovesWhatRetentionAllows) {
    back_up_two_days_of_a();
    change("b.txt", "new");
    BackupRunOptions options = run_options();
    options.keep_versions_days = 30;
    ASSERT_TRUE(run("2024-03-03", {}, std::move(options)));

    EXPECT_THAT(restore_everything(),
                UnorderedElementsAre("a.txt @ 2024-03-02: two", "b.txt @ 2024-03-03: new"));
    EXPECT_FALSE(fs::exists(root_ / copies_of("2024-03-01") / "a.txt"));
    EXPECT_THAT(texts(), Contains(StartsWith("Retention: removed 1 version(s) older than 30")));
}

TEST_F(PruneTest, ADryRunChangesNothing) {
    ASSERT_NO_FATAL_FAILURE(back_up_two_days_of_a());
    const std::vector<std::string> before = tree();
    const std::string catalogue_before = read_file(catalogue());

    const PruneResult dry = prune(0, true);
    EXPECT_THAT(named(dry), ElementsAre("a.txt @ 2024-03-01"));
    EXPECT_EQ(tree(), before);
    EXPECT_EQ(read_file(catalogue()), catalogue_before);
}

TEST_F(PruneTest, ZeroDaysKeepsTheLastVersionOfADeletedFileUnlessAskedAndThenItsFolders) {
    change("a.txt", "one");
    change("gone/deep/x.txt", "deleted later");
    ASSERT_TRUE(run("2024-03-01"));
    change("a.txt", "two");
    fs::remove_all(source_ / "gone");
    ASSERT_TRUE(run("2024-03-02"));
    date_sessions();

    EXPECT_THAT(named(prune(0)), ElementsAre("a.txt @ 2024-03-01"));
    EXPECT_TRUE(fs::exists(root_ / copies_of("2024-03-01") / "gone/deep/x.txt"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM file_deletions"), 1);
    EXPECT_THAT(named(prune(0, false, true)), ElementsAre("gone/deep/x.txt @ 2024-03-01"));
    // A file pruned away leaves no deletion behind for a folder restore to meet.
    EXPECT_EQ(count("SELECT COUNT(*) FROM file_deletions"), 0);
    // March 1 held nothing else: the whole dated folder went.
    EXPECT_FALSE(fs::exists(root_ / "2024-03-01"));
    EXPECT_THAT(restore_everything(), ElementsAre("a.txt @ 2024-03-02: two"));
}

TEST_F(PruneTest, KeepsTheNewestVersionOfEachSourceFolder) {
    const fs::path other = make_scratch_dir("other-source");
    const auto run_source = [&](const fs::path& source, const std::string& date) {
        auto engine = make_engine(source);
        const bool ok = engine->run_backup(date);
        engine->close();
        return ok;
    };
    write_file(other / "same.txt", "other's only version");
    ASSERT_TRUE(run_source(other, "2024-03-01"));
    change("same.txt", "mine, first");
    ASSERT_TRUE(run_source(source_, "2024-03-01"));
    change("same.txt", "mine, second");
    ASSERT_TRUE(run_source(source_, "2024-03-02"));
    date_sessions();

    const PruneResult result = prune(0);
    ASSERT_EQ(result.versions.size(), 1u);
    EXPECT_EQ(result.versions.front().source_directory,
              platform::path_to_utf8(platform::resolved_absolute(source_)));
    EXPECT_EQ(result.versions.front().backup_date, "2024-03-01");
    BackupDatabase db(catalogue());
    const auto file = db.get_file_by_path("same.txt");
    ASSERT_TRUE(file);
    EXPECT_EQ(
        db.get_file_versions(file->id, platform::path_to_utf8(platform::resolved_absolute(other)))
            .size(),
        1u);
    db.close();
}

// A file given back an older modification time: the newest version by the
// catalogue's order and the last recorded one both stay.
TEST_F(PruneTest, KeepsBothTheNewestAndTheLastRecordedVersion) {
    change("a.txt", "newer time");
    set_modified(source_ / "a.txt", kMarch2024 + 3600);
    ASSERT_TRUE(run("2024-03-01"));
    change("a.txt", "older time, recorded later");
    set_modified(source_ / "a.txt", kMarch2024);
    ASSERT_TRUE(run("2024-03-02"));
    date_sessions();

    EXPECT_THAT(named(prune(0)), IsEmpty());
    EXPECT_EQ(restore_everything().size(), 2u);
}

// A file moved out of its source folder and back (the same bytes and
// time) is there again once a run has seen it back: even a prune that lets
// the last versions of deleted files go keeps one version of it that
// restores it.
TEST_F(PruneTest, KeepsAVersionOfAFileThatCameBackAsItWas) {
    change("a.txt", "one");
    ASSERT_TRUE(run("2024-03-01"));
    const fs::path aside = make_scratch_dir("aside") / "a.txt";
    fs::rename(source_ / "a.txt", aside);
    ASSERT_TRUE(run("2024-03-02"));
    fs::rename(aside, source_ / "a.txt");
    ASSERT_TRUE(run("2024-03-03"));
    date_sessions();

    prune(0, false, true);
    EXPECT_THAT(restore_everything(),
                ElementsAre(AllOf(StartsWith("a.txt @ "), EndsWith(": one"))));
}

// Two runs of one day keep the earlier copy below .kestrova-versions.
TEST_F(PruneTest, FindsTheDaysKeptCopiesAsRestoreDoes) {
    change("a.txt", "morning");
    ASSERT_TRUE(run("2024-03-01"));
    change("a.txt", "evening, longer");
    ASSERT_TRUE(run("2024-03-01"));
    change("a.txt", "next day");
    ASSERT_TRUE(run("2024-03-02"));
    date_sessions();
    const fs::path kept = root_ / "2024-03-01" / ".kestrova-versions";
    ASSERT_TRUE(fs::exists(kept));

    const PruneResult result = prune(0);
    EXPECT_THAT(named(result), ElementsAre("a.txt @ 2024-03-01", "a.txt @ 2024-03-01"));
    EXPECT_EQ(result.copies_deleted, 2u);
    EXPECT_EQ(result.bytes_freed, 7u + 15u);
    EXPECT_FALSE(fs::exists(root_ / "2024-03-01"));
    EXPECT_THAT(restore_everything(), ElementsAre("a.txt @ 2024-03-02: next day"));
}

// The day's folder of a session whose last copy there went, while its
// earlier copy of the day stays below .kestrova-versions, keeps the
// session's marker: a rebuild reads from it whose that copy is. Without it,
// the copy c/x of "source" went to the nested source folder "source/c" as x.
TEST_F(PruneTest, KeepsTheMarkerOfASessionWhoseKeptCopyStays) {
    write_file(source_ / "c" / "x", "newest time");
    set_modified(source_ / "c" / "x", kMarch2024 + 7200);
    ASSERT_TRUE(run("2024-03-01"));
    write_file(source_ / "c" / "x", "older time, same day");
    set_modified(source_ / "c" / "x", kMarch2024 + 3600);
    ASSERT_TRUE(run("2024-03-01"));
    write_file(source_ / "c" / "x", "oldest time, next day");
    set_modified(source_ / "c" / "x", kMarch2024);
    ASSERT_TRUE(run("2024-03-02"));
    {
        auto nested = make_engine(source_ / "c");
        ASSERT_TRUE(nested->run_backup("2024-03-03"));
        nested->close();
    }
    date_sessions();
    // The newest by time (the first run's, kept apart) and the last
    // recorded stay; the second run's goes, and with it its day's folder.
    EXPECT_THAT(named(prune(0)), ElementsAre("c/x @ 2024-03-01"));

    const auto versions = [&] {
        return query_rows(catalogue(),
                          "SELECT bs.source_directory, f.relative_path, fv.backup_folder "
                          "FROM file_versions fv JOIN files f ON f.id = fv.file_id "
                          "JOIN backup_sessions bs ON bs.id = fv.session_id ORDER BY 1, 2, 3");
    };
    const auto before = versions();
    fs::remove(catalogue());
    ASSERT_EQ(rebuild_catalogue(root_, {}).outcome, RebuildOutcome::rebuilt);
    EXPECT_EQ(versions(), before);
}

// A catalogue of an earlier build may name one copy from two versions.
TEST_F(PruneTest, DeletesACopyOnlyWhenNoRemainingVersionNamesIt) {
    record_version("x.txt", "first", "2024-03-01", std::nullopt);
    record_version("x.txt", "second", "2024-03-01", std::nullopt);  // the same copy
    record_version("x.txt", "third", "2024-03-02", std::nullopt);
    date_sessions();
    // The second session started recently: its version stays, and with it
    // the copy both name.
    exec("UPDATE backup_sessions SET created_at = '2024-03-30 12:00:00' WHERE id = 2");

    const PruneResult result = prune(10);
    EXPECT_THAT(named(result), ElementsAre("x.txt @ 2024-03-01"));
    EXPECT_EQ(result.copies_deleted, 0u);
    EXPECT_EQ(result.bytes_freed, 0u);
    EXPECT_TRUE(fs::exists(copy_folder("2024-03-01") / "x.txt"));

    exec("UPDATE backup_sessions SET created_at = '2024-03-02 12:00:00' WHERE id = 2");
    EXPECT_EQ(prune(10).copies_deleted, 1u);
    EXPECT_FALSE(fs::exists(copy_folder("2024-03-01") / "x.txt"));
}

// Here names that differ by case are two files; on a root that ignores
// case they would be one (case_insensitive_root_test.cpp).
TEST_F(PruneTest, DeletesACopyWhoseNameDiffersByCaseFromOneThatStays) {
    record_version("Case.txt", "upper", "2024-03-01", std::nullopt);
    record_version("case.txt", "lower", "2024-03-01", std::nullopt);
    record_version("Case.txt", "upper, later", "2024-03-02", std::nullopt);
    date_sessions();

    const PruneResult result = prune(0);
    EXPECT_THAT(named(result), ElementsAre("Case.txt @ 2024-03-01"));
    EXPECT_EQ(result.copies_deleted, 1u);
    EXPECT_FALSE(fs::exists(copy_folder("2024-03-01") / "Case.txt"));
    EXPECT_EQ(read_file(copy_folder("2024-03-01") / "case.txt"), "lower");
}

TEST_F(PruneTest, WorksOnARootMovedElsewhere) {
    ASSERT_NO_FATAL_FAILURE(back_up_two_days_of_a());
    const fs::path moved = make_scratch_dir("moved-drive") / "backups";
    fs::rename(root_, moved);
    root_ = moved;

    EXPECT_THAT(named(prune(0)), ElementsAre("a.txt @ 2024-03-01"));
    EXPECT_FALSE(fs::exists(root_ / "2024-03-01"));
    EXPECT_THAT(restore_everything(), ElementsAre("a.txt @ 2024-03-02: two"));
}

TEST_F(PruneTest, NeverDeletesOutsideTheBackupRoot) {
    record_version("a.txt", "one", "2024-03-01", std::nullopt);
    record_version("b.txt", "one", "2024-03-01", std::nullopt);
    record_version("a.txt", "two", "2024-03-02", std::nullopt);
    record_version("b.txt", "two", "2024-03-02", std::nullopt);
    date_sessions();
    // a.txt's first version names a folder outside the root (the catalogue
    // is outside input); b.txt's reaches outside through a link.
    const fs::path outside = make_scratch_dir("outside");
    write_file(outside / "a.txt", "not ours");
    write_file(outside / "b.txt", "not ours either");
    exec("UPDATE file_versions SET backup_folder = '" + platform::path_to_utf8(outside) +
         "' WHERE id = 1");
    const fs::path day1 = copy_folder("2024-03-01");
    fs::remove(day1 / "b.txt");
    fs::create_directory_symlink(outside, day1 / "link");
    exec("UPDATE file_versions SET backup_folder = '" + platform::path_to_utf8(day1 / "link") +
         "' WHERE id = 2");

    const PruneResult result = prune(0);
    EXPECT_THAT(named(result), ElementsAre("a.txt @ 2024-03-01", "b.txt @ 2024-03-01"));
    EXPECT_EQ(result.copies_deleted, 0u);
    EXPECT_EQ(read_file(outside / "a.txt"), "not ours");
    EXPECT_EQ(read_file(outside / "b.txt"), "not ours either");
    EXPECT_THAT(texts(), Contains(testing::HasSubstr("it is not below the backup root")));
}

TEST_F(PruneTest, LeavesFoldersThatHoldAnythingButCopiesAndMarkers) {
    change("a.txt", "one");
    ASSERT_TRUE(run("2024-03-01"));
    ASSERT_TRUE(run("2024-03-02"));  // nothing changed: a marker only
    change("a.txt", "two");
    ASSERT_TRUE(run("2024-03-03"));
    date_sessions();
    write_file(root_ / "2024-03-01" / "notes.txt", "the user's own");

    EXPECT_THAT(named(prune(0)), ElementsAre("a.txt @ 2024-03-01"));
    EXPECT_TRUE(fs::exists(root_ / "2024-03-01" / "notes.txt"));
    EXPECT_FALSE(fs::exists(copy_folder("2024-03-01")));
    // A dated folder of old sessions without a copy goes too.
    EXPECT_FALSE(fs::exists(root_ / "2024-03-02"));
    EXPECT_TRUE(fs::exists(copy_folder("2024-03-03") / "a.txt"));
}

TEST_F(PruneTest, NeverRunsBesideABackupAndStopsWhenCancelled) {
    ASSERT_NO_FATAL_FAILURE(back_up_two_days_of_a());
    const std::vector<std::string> before = tree();
    {
        BackupRootLock running;
        ASSERT_EQ(running.try_acquire(platform::resolved_absolute(root_)),
                  BackupRootLock::Outcome::acquired);
        const PruneResult busy = prune(0);
        EXPECT_EQ(busy.outcome, PruneOutcome::backup_running);
        EXPECT_THAT(busy.versions, IsEmpty());
        EXPECT_THAT(texts(), Contains("A backup is running on this backup root, so nothing was "
                                      "pruned: " +
                                      platform::path_to_utf8(platform::resolved_absolute(root_))));
    }
    CancelFlag cancel;
    cancel.request();
    EXPECT_EQ(prune(0, false, false, cancel).outcome, PruneOutcome::cancelled);
    EXPECT_EQ(tree(), before);
    EXPECT_EQ(count("SELECT COUNT(*) FROM file_versions"), 2);

    // Retention off: nothing to do.
    BackupDatabase db(catalogue());
    BackupRootLock lock;
    ASSERT_EQ(lock.try_acquire(platform::resolved_absolute(root_)),
              BackupRootLock::Outcome::acquired);
    const PruneResult off =
        prune_with_lock_held(db, lock, platform::resolved_absolute(root_), PruneOptions{},
                             *logging::get(logging::kEngineLogger));
    db.close();
    EXPECT_EQ(off.outcome, PruneOutcome::completed);
    EXPECT_EQ(tree(), before);
}

// What a prune killed at each moment leaves, finished by the next prune or
// run: a copy still named (the transaction never committed) stays, a copy
// whose versions are gone goes, and the journal goes.
TEST_F(PruneTest, TheNextPruneOrRunFinishesAnUnfinishedJournal) {
    change("a.txt", "one");
    change("b.txt", "one");
    ASSERT_TRUE(run("2024-03-01"));
    change("a.txt", "two");
    change("b.txt", "two");
    ASSERT_TRUE(run("2024-03-02"));
    date_sessions();
    const fs::path day1 = copy_folder("2024-03-01");
    const fs::path root = platform::resolved_absolute(root_);
    const std::vector<fs::path> listed = {day1.lexically_relative(root) / "a.txt",
                                          day1.lexically_relative(root) / "b.txt"};

    // Killed before the commit: the versions still name both copies.
    write_prune_journal(root, listed);
    ASSERT_TRUE(run("2024-03-03"));
    EXPECT_FALSE(read_prune_journal(root).present);
    EXPECT_TRUE(fs::exists(day1 / "a.txt"));
    EXPECT_TRUE(fs::exists(day1 / "b.txt"));

    // Killed after the commit: a.txt's version is gone, its copy not yet.
    exec(
        "DELETE FROM file_versions WHERE id = (SELECT fv.id FROM file_versions fv JOIN files f "
        "ON f.id = fv.file_id WHERE f.relative_path = 'a.txt' AND fv.session_id = 1)");
    write_prune_journal(root, listed);
    const PruneResult result = prune(0);
    EXPECT_FALSE(fs::exists(day1 / "a.txt"));
    EXPECT_THAT(texts(), Contains(testing::StartsWith("Finished the prune cut off earlier: "
                                                      "deleted 1 of the 2 copy file(s)")));
    // Then it pruned as asked: b.txt of March 1.
    EXPECT_THAT(named(result), ElementsAre("b.txt @ 2024-03-01"));
    EXPECT_FALSE(read_prune_journal(root).present);
    EXPECT_FALSE(fs::exists(root_ / "2024-03-01"));
    EXPECT_THAT(restore_everything(),
                UnorderedElementsAre("a.txt @ 2024-03-02: two", "b.txt @ 2024-03-02: two"));

    // A journal that is no journal stops the prune before it removes
    // anything; the run goes on.
    write_file(prune_journal_path(root), "garbage");
    EXPECT_EQ(prune(0).outcome, PruneOutcome::failed);
    EXPECT_TRUE(run("2024-03-04"));
    EXPECT_TRUE(read_prune_journal(root).present);
}

}  // namespace
}  // namespace kestrova::test
