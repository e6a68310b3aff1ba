// Restoring a folder as it was: the tree of each run, files deleted before
// the moment left out (also when they came back later), files already in
// the target kept, and a failed file that stops nothing else.

#include "engine/run/folder_restore.h"

#include <gmock/gmock.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/run/local_moment.h"
#include "engine/run/prune.h"
#include "tests/engine/run/run_test_fixture.h"
#include "tests/engine/run/trust_test_support.h"

namespace kestrova::test {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// A tree as relative path -> (bytes, modification time).
using Tree = std::map<std::string, std::pair<std::string, fs::file_time_type>>;

Tree tree_below(const fs::path& folder) {
    Tree tree;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            tree[entry.path().lexically_relative(folder).string()] = {
                read_file(entry.path()), fs::last_write_time(entry.path())};
        }
    }
    return tree;
}

std::int64_t utc(const char* text) {
    return *epoch_seconds_of_utc_text(text);
}

class FolderRestoreTest : public RunTest {
protected:
    // Three runs on three days with changes and deletions between them;
    // the tree of the source folder "docs" after each.
    void SetUp() override {
        RunTest::SetUp();
        change("docs/a.txt", "a, first", 1);
        change("docs/sub/b.txt", "b, first", 2);
        change("docs2/x.txt", "beside docs, not in it", 3);
        change("c.txt", "outside docs", 4);
        back_up("2024-03-01", "2024-03-01 10:00:00");

        change("docs/a.txt", "a, second and longer", 5);
        fs::remove(source_ / "docs" / "sub" / "b.txt");
        change("docs/d.txt", "d, new", 6);
        back_up("2024-03-02", "2024-03-02 10:00:00");

        change("docs/sub/b.txt", "b, back again", 7);
        fs::remove(source_ / "docs" / "d.txt");
        back_up("2024-03-03", "2024-03-03 10:00:00");
        engine_ = make_engine(source_);
    }

    void TearDown() override {
        engine_->close();
        RunTest::TearDown();
    }

    void change(const std::string& relative, const std::string& bytes, int hour) {
        write_file(source_ / relative, bytes);
        set_modified(source_ / relative, kFebruary2024 + hour * 3600);
    }

    void back_up(const std::string& date, const std::string& start) {
        ASSERT_TRUE(run(date));
        set_newest_session_start(catalogue(), start);
        trees_.push_back(tree_below(source_ / "docs"));
    }

    std::vector<std::string> chosen_paths(const std::string& folder, std::int64_t at) {
        std::vector<std::string> paths;
        for (const ChosenVersion& chosen :
             versions_as_of(engine_->db(), source_text(), folder, at)) {
            paths.push_back(chosen.relative_path);
        }
        return paths;
    }

    std::string source_text() const {
        return platform::path_to_utf8(platform::resolved_absolute(source_));
    }

    // Restores "docs" as of `at` into a fresh folder and answers its tree.
    Tree restored_tree(std::int64_t at) {
        const fs::path target = make_scratch_dir("restored");
        const auto chosen = versions_as_of(engine_->db(), source_text(), "docs", at);
        const FolderRestoreReport report = restore_versions(*engine_, chosen, target, {});
        EXPECT_EQ(report.restored.size(), chosen.size());
        EXPECT_THAT(report.failed, IsEmpty());
        return fs::exists(target / "docs") ? tree_below(target / "docs") : Tree{};
    }

    static constexpr std::time_t kFebruary2024 = 1706745600;
    std::vector<Tree> trees_;
    std::unique_ptr<BackupEngine> engine_;
};

TEST_F(FolderRestoreTest, EachMomentAfterARunGivesThatRunsTree) {
    struct Case {
        const char* moment;
        std::size_t run;  // whose tree
    };
    const std::vector<Case> cases = {
        {"2024-03-01 10:00:00", 0},                              // a session's start counts
        {"2024-03-02 09:59:59", 0}, {"2024-03-02 12:00:00", 1},  // b.txt deleted
        {"2024-03-03 10:00:00", 2},                              // b.txt back, d.txt deleted
        {"2030-01-01 00:00:00", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.moment);
        EXPECT_EQ(restored_tree(utc(c.moment)), trees_[c.run]);
    }
    EXPECT_THAT(chosen_paths("docs", utc("2024-03-01 09:59:59")), IsEmpty());
}

// A file deleted and put back with the bytes and time of its last version
// is not copied again, yet the folder holds it from that run on, and so do
// what the catalogue tells of it: not deleted, and its copy kept while the
// version it came back as stays, however old the copy's own version is.
TEST_F(FolderRestoreTest, AFileBackUnchangedAfterItsDeletionIsInTheFolderAgain) {
    engine_->close();
    change("docs/d.txt", "d, new", 6);
    back_up("2024-03-04", "2024-03-04 10:00:00");
    ASSERT_EQ(trees_[3].count("d.txt"), 1U);
    EXPECT_FALSE(fs::exists(copy_folder("2024-03-04") / "docs" / "d.txt")) << "not copied again";
    engine_ = make_engine(source_);

    std::vector<std::string> present;
    for (const FileRecord& file : engine_->db().get_all_files(false, source_text())) {
        present.push_back(file.relative_path);
    }
    EXPECT_THAT(present, ::testing::Contains("docs/d.txt"));

    PruneOptions replaced_only;
    replaced_only.older_than_days = 0;
    replaced_only.now = std::chrono::system_clock::from_time_t(utc("2024-03-10 00:00:00"));
    const PruneResult pruned = prune_backup_root(engine_->db(), platform::resolved_absolute(root_),
                                                 replaced_only, *engine_->logger());
    ASSERT_EQ(pruned.outcome, PruneOutcome::completed) << pruned.error;

    struct Case {
        const char* moment;
        std::size_t run;
    };
    for (const Case& c :
         std::vector<Case>{{"2024-03-03 12:00:00", 2}, {"2024-03-04 10:00:00", 3}}) {
        SCOPED_TRACE(c.moment);
        EXPECT_EQ(restored_tree(utc(c.moment)), trees_[c.run]);
    }

    // Deleted again: the next run finds it gone.
    engine_->close();
    fs::remove(source_ / "docs" / "d.txt");
    back_up("2024-03-05", "2024-03-05 10:00:00");
    engine_ = make_engine(source_);
    EXPECT_EQ(restored_tree(utc("2024-03-05 12:00:00")), trees_[4]);
}

// A file put back with the size and time of its last version but other
// bytes (an older archive unpacked again, say) is copied: the run reads
// what came back before it takes it as it was.
TEST_F(FolderRestoreTest, AFileBackWithOtherBytesAfterItsDeletionIsCopied) {
    engine_->close();
    change("docs/d.txt", "D, NEW", 6);  // the size and time of its last version
    back_up("2024-03-04", "2024-03-04 10:00:00");
    EXPECT_EQ(read_file(copy_folder("2024-03-04") / "docs" / "d.txt"), "D, NEW");
    engine_ = make_engine(source_);
    EXPECT_EQ(restored_tree(utc("2024-03-04 10:00:00")), trees_[3]);
    EXPECT_EQ(restored_tree(utc("2024-03-03 12:00:00")), trees_[2]);
}

TEST_F(FolderRestoreTest, TheFolderIsMatchedByItsExactBytes) {
    const std::int64_t at = utc("2024-03-03 12:00:00");
    EXPECT_THAT(chosen_paths("docs", at), ElementsAre("docs/a.txt", "docs/sub/b.txt"));
    EXPECT_EQ(chosen_paths("docs/", at), chosen_paths("docs", at));
    EXPECT_THAT(chosen_paths("docs/sub", at), ElementsAre("docs/sub/b.txt"));
    EXPECT_THAT(chosen_paths("DOCS", at), IsEmpty()) << "case counts";
    EXPECT_THAT(chosen_paths("doc_", at), IsEmpty()) << "no wildcards";
    EXPECT_THAT(chosen_paths("../docs", at), IsEmpty());
    EXPECT_THAT(chosen_paths(".", at),
                ElementsAre("c.txt", "docs/a.txt", "docs/sub/b.txt", "docs2/x.txt"));
    EXPECT_EQ(chosen_paths("", at), chosen_paths(".", at));
}

TEST_F(FolderRestoreTest, FilesInTheTargetAreReplacedOnlyWhenAsked) {
    const fs::path target = make_scratch_dir("target");
    write_file(target / "docs" / "a.txt", "mine");
    const auto chosen =
        versions_as_of(engine_->db(), source_text(), "docs", utc("2030-01-01 00:00:00"));

    const FolderRestoreReport kept = restore_versions(*engine_, chosen, target, {});
    EXPECT_THAT(kept.skipped, ElementsAre("docs/a.txt"));
    EXPECT_THAT(kept.restored, ElementsAre("docs/sub/b.txt"));
    EXPECT_EQ(read_file(target / "docs" / "a.txt"), "mine");
    EXPECT_EQ(summary_text(kept), "Restored 1 of 2 files (13.00 B); 1 skipped (already there)");
    EXPECT_THAT(existing_in_target(chosen, target), ElementsAre("docs/a.txt", "docs/sub/b.txt"));

    FolderRestoreOptions overwrite;
    overwrite.overwrite = true;
    const FolderRestoreReport replaced = restore_versions(*engine_, chosen, target, overwrite);
    EXPECT_EQ(replaced.restored.size(), 2U);
    EXPECT_EQ(read_file(target / "docs" / "a.txt"), "a, second and longer");
}

TEST_F(FolderRestoreTest, AFileThatFailsIsListedAndTheOthersAreRestored) {
    write_file(copy_folder("2024-03-03") / "docs" / "sub" / "b.txt", "B, back again");
    const fs::path target = make_scratch_dir("target");
    const auto chosen =
        versions_as_of(engine_->db(), source_text(), "docs", utc("2030-01-01 00:00:00"));

    const FolderRestoreReport report = restore_versions(*engine_, chosen, target, {});

    EXPECT_THAT(report.restored, ElementsAre("docs/a.txt"));
    ASSERT_EQ(report.failed.size(), 1U);
    EXPECT_EQ(report.failed[0].relative_path, "docs/sub/b.txt");
    EXPECT_THAT(report.failed[0].reason, HasSubstr("is damaged"));
    EXPECT_FALSE(fs::exists(target / "docs" / "sub" / "b.txt"));
    EXPECT_EQ(tree_below(target / "docs").at("a.txt"), trees_[2].at("a.txt"));
}

TEST_F(FolderRestoreTest, ACancelStopsBetweenFiles) {
    const auto chosen =
        versions_as_of(engine_->db(), source_text(), "docs", utc("2030-01-01 00:00:00"));
    FolderRestoreOptions options;
    options.cancel.request();
    const fs::path target = make_scratch_dir("target");
    const FolderRestoreReport report = restore_versions(*engine_, chosen, target, options);
    EXPECT_TRUE(report.cancelled);
    EXPECT_THAT(report.restored, IsEmpty());
    EXPECT_TRUE(fs::is_empty(target));
}

TEST(FileDeletions, ACatalogueOfAnEarlierBuildKeepsTheLastDeletionOfEachFile) {
    const fs::path root = make_scratch_dir("root");
    const fs::path catalogue = root / kCatalogueFileName;
    std::int64_t deleting_session = 0;
    {
        BackupDatabase db(catalogue);
        const auto first = db.create_backup_session("2024-03-01", "/r/2024-03-01", "/src");
        db.batch_add_files({{"gone.txt", "/r/2024-03-01/src", 1, "2024-02-01T00:00:00", {}}},
                           first);
        db.complete_backup_session(first, {});
        deleting_session = db.create_backup_session("2024-03-02", "/r/2024-03-02", "/src");
        db.mark_file_as_deleted("gone.txt", deleting_session);
        db.complete_backup_session(deleting_session, {});
    }
    run_sql(catalogue, "DROP TABLE file_deletions");

    BackupDatabase db(catalogue);
    const auto histories = db.get_file_histories("/src", "");
    ASSERT_EQ(histories.size(), 1U);
    ASSERT_EQ(histories[0].deletions.size(), 1U);
    EXPECT_EQ(histories[0].deletions[0].session_id, deleting_session);
}

}  // namespace
}  // namespace kestrova::test
