// Rebuilding a lost catalogue: every version listed again as it was, only
// where the catalogue was lost, the old file kept, the identity carried
// over, and the guesses for folders of earlier builds.

#include "engine/run/catalogue_rebuild.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/catalogue/database.h"
#include "engine/run/backup_root_lock.h"
#include "engine/run/local_moment.h"
#include "engine/run/prune_journal.h"
#include "engine/run/session_marker.h"
#include "tests/engine/run/run_test_fixture.h"
#include "tests/engine/run/trust_test_support.h"

namespace kestrova::test {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

class RebuildTest : public RunTest {
protected:
    // Three days with same-day copies, changes and deletions.
    void back_up_three_days() {
        write_file(source_ / "a.txt", "alpha");
        write_file(source_ / "docs" / "b.txt", "bravo");
        write_file(source_ / "docs" / "c.txt", "charlie");
        ASSERT_TRUE(run("2024-03-01"));
        write_file(source_ / "a.txt", "alpha, later that day");
        ASSERT_TRUE(run("2024-03-01"));
        write_file(source_ / "docs" / "b.txt", "bravo, second day");
        fs::remove(source_ / "docs" / "c.txt");
        ASSERT_TRUE(run("2024-03-02"));
        write_file(source_ / "a.txt", "alpha, third day");
        write_file(source_ / "docs" / "d.txt", "delta");
        ASSERT_TRUE(run("2024-03-03"));
    }

    std::string identity() {
        BackupDatabase db(catalogue());
        return db.catalogue_id();
    }

    std::vector<std::string> kept_catalogues() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(root_)) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with(std::string(kCatalogueFileName) + ".") &&
                name != kBackupRootLockFileName) {
                names.push_back(name);
            }
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(RebuildTest, EveryVersionIsListedAgainAndRestoresItsBytes) {
    back_up_three_days();
    const auto before = listed_versions(catalogue());
    const auto sessions_before =
        query_rows(catalogue(), "SELECT id, backup_date, source_directory FROM backup_sessions");
    ASSERT_EQ(before.size(), 7U);
    fs::remove(catalogue());

    std::vector<TaskProgress> reported;
    RebuildOptions options;
    options.progress = [&](const TaskProgress& progress) { reported.push_back(progress); };
    const RebuildReport report = rebuild_catalogue(root_, options);

    ASSERT_EQ(report.outcome, RebuildOutcome::rebuilt);
    EXPECT_EQ(report.found, CatalogueState::missing);
    EXPECT_EQ(report.sessions, 4U);
    EXPECT_EQ(report.sessions_without_marker, 0U);
    EXPECT_EQ(report.versions, 7U);
    EXPECT_EQ(report.files, 4U);
    EXPECT_FALSE(report.kept_catalogue);
    EXPECT_FALSE(report.identity_kept);
    EXPECT_EQ(listed_versions(catalogue()), before);
    EXPECT_EQ(
        query_rows(catalogue(), "SELECT id, backup_date, source_directory FROM backup_sessions"),
        sessions_before);
    ASSERT_FALSE(reported.empty());
    EXPECT_EQ(reported.back().files_done, 7U);
    EXPECT_EQ(reported.back().bytes_done, reported.back().bytes_total);

    auto engine = make_engine(source_);
    for (const auto& row :
         query_rows(catalogue(),
                    "SELECT f.relative_path, fv.id, fv.md5_hash FROM file_versions fv "
                    "JOIN files f ON f.id = fv.file_id")) {
        const fs::path target = make_scratch_dir("restored");
        ASSERT_TRUE(engine->restore_file(row[0], std::stoll(row[1]), target)) << row[0];
        EXPECT_EQ(md5_of(read_file(target / row[0])), row[2]) << row[0];
    }
    engine->close();

    // The next run finds nothing changed but the real deletion.
    texts();
    ASSERT_TRUE(run("2024-03-04"));
    const auto logged = texts();
    EXPECT_THAT(logged, Contains("New files: 0"));
    EXPECT_THAT(logged, Contains("Modified files: 0"));
    EXPECT_THAT(logged, Contains("Deleted files: 1"));
}

// A prune cut off after its commit has removed the versions but not yet
// their copies: the rebuild must not bring those versions back.
TEST_F(RebuildTest, CopiesThatAnUnfinishedPruneListsAreLeftOut) {
    back_up_three_days();
    const fs::path pruned_copy = copy_folder("2024-03-01") / "docs" / "b.txt";
    ASSERT_TRUE(fs::exists(pruned_copy));
    write_prune_journal(root_,
                        {pruned_copy.lexically_relative(platform::resolved_absolute(root_))});
    fs::remove(catalogue());

    const RebuildReport report = rebuild_catalogue(root_, {});

    ASSERT_EQ(report.outcome, RebuildOutcome::rebuilt);
    EXPECT_EQ(report.versions, 6U);
    EXPECT_THAT(report.notes, Contains(HasSubstr("unfinished prune")));
    for (const auto& version : listed_versions(catalogue())) {
        EXPECT_FALSE(version[0] == "docs/b.txt" && version[3] == md5_of("bravo"))
            << "the pruned version came back";
    }
}

TEST_F(RebuildTest, OnlyALostCatalogueIsRebuiltAndTheOldFileIsKept) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& catalogue)> loss;
        RebuildOutcome outcome;
        CatalogueState found;
        bool identity_kept;
    };
    const std::vector<Case> cases = {
        {"sound", [](const fs::path&) {}, RebuildOutcome::catalogue_sound, CatalogueState::sound,
         false},
        {"emptied", [](const fs::path& file) { fs::resize_file(file, 0); }, RebuildOutcome::rebuilt,
         CatalogueState::empty, false},
        {"a table lost",
         [](const fs::path& file) {
             run_sql(file, "PRAGMA foreign_keys=OFF; DROP TABLE file_versions");
         },
         RebuildOutcome::rebuilt, CatalogueState::damaged, true},
        {"not a catalogue at all",
         [](const fs::path& file) { write_file(file, std::string(4096, 'x')); },
         RebuildOutcome::rebuilt, CatalogueState::damaged, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        source_ = make_scratch_dir("source");
        root_ = make_scratch_dir("backup-root");
        write_file(source_ / "a.txt", "alpha");
        ASSERT_TRUE(run());
        const std::string old_identity = identity();
        c.loss(catalogue());
        const std::string old_bytes = read_file(catalogue());

        const RebuildReport report = rebuild_catalogue(root_, {});

        EXPECT_EQ(report.outcome, c.outcome);
        EXPECT_EQ(report.found, c.found);
        if (c.outcome != RebuildOutcome::rebuilt) {
            EXPECT_EQ(read_file(catalogue()), old_bytes);
            EXPECT_THAT(kept_catalogues(), IsEmpty());
            continue;
        }
        const auto kept = kept_catalogues();
        ASSERT_EQ(kept.size(), 1U);
        EXPECT_THAT(kept[0], ::testing::StartsWith("kestrova.db.before-rebuild-"));
        ASSERT_TRUE(report.kept_catalogue);
        EXPECT_EQ(report.kept_catalogue->filename().string(), kept[0]);
        EXPECT_EQ(read_file(root_ / kept[0]), old_bytes) << "never changed, never deleted";
        EXPECT_EQ(report.identity_kept, c.identity_kept);
        EXPECT_EQ(identity() == old_identity, c.identity_kept);
        EXPECT_EQ(identity(), report.catalogue_id);
        EXPECT_EQ(listed_versions(catalogue()).size(), 1U);
    }
}

TEST_F(RebuildTest, TheOldJournalGoesWithTheOldFile) {
    write_file(source_ / "a.txt", "alpha");
    ASSERT_TRUE(run());
    fs::remove(catalogue());
    write_file(root_ / "kestrova.db", "");
    write_file(root_ / "kestrova.db-journal", "a journal of the lost file");

    const RebuildReport report = rebuild_catalogue(root_, {});

    ASSERT_EQ(report.outcome, RebuildOutcome::rebuilt);
    EXPECT_FALSE(fs::exists(root_ / "kestrova.db-journal"))
        << "SQLite would play it back into the new catalogue";
    fs::path kept_journal = *report.kept_catalogue;
    kept_journal += "-journal";
    EXPECT_EQ(read_file(kept_journal), "a journal of the lost file");
    EXPECT_EQ(listed_versions(catalogue()).size(), 1U);
}

TEST_F(RebuildTest, NothingIsMadeWhereNoBackupIsOrWhileOneRuns) {
    const fs::path empty = make_scratch_dir("unplugged-mount-point");
    EXPECT_EQ(rebuild_catalogue(empty, {}).outcome, RebuildOutcome::no_dated_folders);
    EXPECT_TRUE(fs::is_empty(empty)) << "not even a lock file";

    back_up_three_days();
    fs::remove(catalogue());
    {
        BackupRootLock running;
        ASSERT_EQ(running.try_acquire(root_), BackupRootLock::Outcome::acquired);
        EXPECT_EQ(rebuild_catalogue(root_, {}).outcome, RebuildOutcome::backup_running);
    }
    RebuildOptions cancelled;
    cancelled.cancel.request();
    EXPECT_EQ(rebuild_catalogue(root_, cancelled).outcome, RebuildOutcome::cancelled);
    EXPECT_FALSE(fs::exists(catalogue()));
    EXPECT_THAT(kept_catalogues(), IsEmpty()) << "no unfinished catalogue left either";
}

TEST_F(RebuildTest, FoldersOfAnEarlierBuildWithoutMarkersBecomeOneSessionEach) {
    back_up_three_days();
    const auto before = listed_versions(catalogue());
    fs::remove(catalogue());
    for (const auto& entry : fs::recursive_directory_iterator(root_)) {
        if (entry.path().filename().string().starts_with(kSessionMarkerPrefix)) {
            fs::remove(entry.path());
        }
    }

    const RebuildReport report = rebuild_catalogue(root_, {});

    ASSERT_EQ(report.outcome, RebuildOutcome::rebuilt);
    // The kept copy names session 1; the day's copy folder is one session more.
    EXPECT_EQ(report.sessions, 4U);
    EXPECT_EQ(report.sessions_without_marker, 4U);
    EXPECT_THAT(report.notes, Contains(HasSubstr("No session marker")));
    const std::string source = platform::path_to_utf8(platform::resolved_absolute(source_));
    EXPECT_THAT(query_rows(catalogue(), "SELECT DISTINCT source_directory FROM backup_sessions"),
                ElementsAre(ElementsAre(source)));
    EXPECT_EQ(listed_versions(catalogue()), before);
}

// A run killed while it probed whether the drive ignores case leaves its
// empty probe file in the copy folder; it holds no version. A copy of a
// source file of that name holds bytes, and does.
TEST_F(RebuildTest, AProbeFileLeftByAKilledRunIsNoVersion) {
    write_file(source_ / "a.txt", "alpha");
    write_file(source_ / ".kestrova-case-probe-1-2", "a file of the source");
    ASSERT_TRUE(run("2024-03-01"));
    const auto before = listed_versions(catalogue());
    ASSERT_EQ(before.size(), 2U);
    write_file(copy_folder() / ".kestrova-case-probe-15133849713550-0", "");
    fs::remove(catalogue());

    ASSERT_EQ(rebuild_catalogue(root_, {}).outcome, RebuildOutcome::rebuilt);
    EXPECT_EQ(listed_versions(catalogue()), before);
}

// Nested source folders share copy paths: "data/sub" keeps x.txt where
// "data" keeps sub/x.txt. Each copy comes back to the source folder whose
// run wrote it, whichever ran first on the day and whether or not the other
// one copied anything there.
TEST_F(RebuildTest, NestedSourceFoldersGetBackTheirOwnCopies) {
    enum class Folder { outer, inner };
    struct Run {
        Folder folder;
        const char* date;
        std::vector<std::pair<const char*, const char*>> writes;  // below "data", first
    };
    struct Case {
        const char* name;
        std::vector<Run> runs;
    };
    const std::vector<Case> cases = {
        {"the outer one first, the inner one with nothing to copy",
         {{Folder::outer, "2024-03-01", {{"sub/x.txt", "first"}}},
          {Folder::inner, "2024-03-01", {{"sub/x.txt", "second"}}},
          {Folder::outer, "2024-03-02", {}},
          {Folder::inner, "2024-03-02", {}}}},
        {"the inner one first with another file, then the outer one",
         {{Folder::outer, "2024-03-01", {{"sub/x.txt", "first"}}},
          {Folder::inner, "2024-03-01", {{"sub/x.txt", "second"}}},
          {Folder::inner, "2024-03-02", {{"sub/y.txt", "new"}}},
          {Folder::outer, "2024-03-02", {}}}},
        {"the outer one first, the inner one putting its copy apart",
         {{Folder::outer, "2024-03-01", {{"sub/x.txt", "first"}}},
          {Folder::inner, "2024-03-01", {}},
          {Folder::outer, "2024-03-02", {{"sub/x.txt", "second"}}},
          {Folder::inner, "2024-03-02", {}}}},
    };
    for (const Case& test_case : cases) {
        SCOPED_TRACE(test_case.name);
        root_ = make_scratch_dir("backup-root");
        const fs::path data = make_scratch_dir("data");
        for (const Run& step : test_case.runs) {
            for (const auto& [path, bytes] : step.writes) {
                write_file(data / path, bytes);
            }
            auto engine = make_engine(step.folder == Folder::outer ? data : data / "sub");
            ASSERT_TRUE(engine->run_backup(step.date));
            engine->close();
        }
        const auto before = listed_versions(catalogue());
        fs::remove(catalogue());

        ASSERT_EQ(rebuild_catalogue(root_, {}).outcome, RebuildOutcome::rebuilt);
        EXPECT_EQ(listed_versions(catalogue()), before);
    }
}

// Two sessions of one day share a copy folder: a copy belongs to the first
// session that started after it was modified and after the session whose
// earlier copy of it was kept.
TEST_F(RebuildTest, ACopyInASharedFolderGoesToTheSessionThatWroteIt) {
    const fs::path day = root_ / "2024-03-01";
    const fs::path folder = day / "srv" / "data";
    for (const auto& [id, started] :
         {std::pair{3, "2024-03-01 08:00:00"}, std::pair{5, "2024-03-01 12:00:00"}}) {
        write_file(session_marker_path(folder, id),
                   format_session_marker({id, started, "2024-03-01", "/srv/data"}));
    }
    const auto at = [](const char* utc) {
        return static_cast<std::time_t>(*epoch_seconds_of_utc_text(utc));
    };
    write_file(folder / "old.txt", "before both");
    set_modified(folder / "old.txt", at("2024-03-01 07:00:00"));
    write_file(folder / "new.txt", "between them");
    set_modified(folder / "new.txt", at("2024-03-01 10:00:00"));
    write_file(folder / "edited.txt", "edited, second copy");
    set_modified(folder / "edited.txt", at("2024-03-01 07:30:00"));
    const fs::path kept = day / ".kestrova-versions" / "session-3" / "srv" / "data";
    write_file(kept / "edited.txt", "edited, first copy");
    set_modified(kept / "edited.txt", at("2024-03-01 07:10:00"));

    ASSERT_EQ(rebuild_catalogue(root_, {}).outcome, RebuildOutcome::rebuilt);

    EXPECT_THAT(
        query_rows(catalogue(),
                   "SELECT f.relative_path, fv.session_id, fv.is_current FROM file_versions fv "
                   "JOIN files f ON f.id = fv.file_id ORDER BY 1, 2"),
        ElementsAre(ElementsAre("edited.txt", "3", "0"), ElementsAre("edited.txt", "5", "1"),
                    ElementsAre("new.txt", "5", "1"), ElementsAre("old.txt", "3", "1")));
    // The next session is numbered after the markers' numbers.
    BackupDatabase db(catalogue());
    EXPECT_EQ(db.create_backup_session("2024-03-02", platform::path_to_utf8(root_ / "2024-03-02"),
                                       "/srv/data"),
              6);
}

}  // namespace
}  // namespace kestrova::test
