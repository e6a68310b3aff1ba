// Recording versions: the row changes per file, the commit points, and what
// a failure in the middle of a recording leaves behind.

#include <gtest/gtest.h>

#include <chrono>

#include "engine/catalogue/database.h"
#include "tests/engine/catalogue/database_test_support.h"

namespace kestrova {
namespace {

using test::ConnectionWatch;
using test::file_entry;
using test::fresh_catalogue_path;
using test::RawConnection;

// Writes through BackupDatabase and reads the outcome back, partly with its own queries and partly
// through a RawConnection to the same catalogue, which sees only what has been committed. A
// relative path has one row in files and gains a row in file_versions with each recording. The
// session links a version to its source folder, and the current and deleted marks are kept per
// source folder. The fixture opens session_ before the test body runs, so a ConnectionWatch made
// in the body doesn't see that write.
class Recording : public ::testing::Test {
protected:
    std::filesystem::path path_ = fresh_catalogue_path("recording");
    BackupDatabase database_{path_};
    // Depends on database_, and that on path_, so the three members must keep this order.
    std::int64_t session_ = new_session("/src");

    // Sessions made here share one date and one backup folder and differ only in id and source.
    std::int64_t new_session(const std::string& source) {
        return database_.create_backup_session("2024-05-01", "/backup/2024-05-01", source);
    }

    // Numbers start at 1, so entry n stands at index n - 1: entries[149] is file150.txt.
    std::vector<FileEntry> numbered_entries(int count) {
        std::vector<FileEntry> entries;
        for (int i = 1; i <= count; ++i) {
            entries.push_back(file_entry("file" + std::to_string(i) + ".txt"));
        }
        return entries;
    }
};

TEST_F(Recording, NewFileGetsARowAndOneCurrentVersion) {
    database_.batch_add_files_incremental(
        {file_entry("docs/sub/report.txt", "2024-05-01T09:30:00.250000", 1234,
                    "0123456789abcdef0123456789abcdef"),
         file_entry("top.txt")},
        session_);

    const auto nested = database_.get_file_by_path("docs/sub/report.txt");
    ASSERT_TRUE(nested.has_value());
    EXPECT_EQ(nested->filename, "report.txt");
    EXPECT_EQ(nested->directory, "docs/sub");
    EXPECT_EQ(nested->first_seen_session_id, session_);
    EXPECT_EQ(nested->last_seen_session_id, session_);
    EXPECT_FALSE(nested->is_deleted);
    EXPECT_FALSE(nested->deleted_session_id.has_value());

    const auto top = database_.get_file_by_path("top.txt");
    ASSERT_TRUE(top.has_value());
    EXPECT_EQ(top->filename, "top.txt");
    // A file at the top of its source folder has an empty directory, not ".".
    EXPECT_EQ(top->directory, "");

    const auto versions = database_.get_file_versions(nested->id);
    ASSERT_EQ(versions.size(), 1u);
    EXPECT_EQ(versions[0].file_id, nested->id);
    EXPECT_EQ(versions[0].session_id, session_);
    // The session was opened with /backup/2024-05-01; the version's folder adds the last part of
    // the source folder, src.
    EXPECT_EQ(versions[0].backup_folder, "/backup/2024-05-01/src");
    EXPECT_EQ(versions[0].file_size_bytes, 1234);
    EXPECT_EQ(versions[0].modified_date, "2024-05-01T09:30:00.250000");
    EXPECT_EQ(versions[0].md5_hash, "0123456789abcdef0123456789abcdef");
    EXPECT_FALSE(versions[0].sha256_hash.has_value());
    EXPECT_TRUE(versions[0].is_current);
    // Comes from the session the version belongs to, not from the file entry.
    EXPECT_EQ(versions[0].backup_date, "2024-05-01");
    // An entry made without a hash must leave the field absent, so that it can't be mistaken for a
    // real but empty hash.
    EXPECT_FALSE(database_.get_file_versions(top->id)[0].md5_hash.has_value());
}

TEST_F(Recording, NewVersionOfADeletedFileClearsTheFlagAndTakesTheCurrentMark) {
    database_.batch_add_files_incremental({file_entry("a.txt", "2024-05-01T10:00:00")}, session_);
    const auto second = new_session("/src");
    database_.batch_add_files_incremental({file_entry("a.txt", "2024-05-02T10:00:00")}, second);
    const auto third = new_session("/src");
    // Only the session's source folder counts here, so the third session has to name /src like the
    // two before it.
    database_.mark_file_as_deleted("a.txt", third);

    const auto deleted = database_.get_file_by_path("a.txt");  // found although deleted
    ASSERT_TRUE(deleted.has_value());
    EXPECT_TRUE(deleted->is_deleted);
    EXPECT_EQ(deleted->deleted_session_id, third);
    // The third session only noticed that the file was gone, so the last sighting stays with the
    // second.
    EXPECT_EQ(deleted->last_seen_session_id, second);

    const auto fourth = new_session("/src");
    // An older modification time, as after restoring an old version.
    database_.batch_add_files_incremental({file_entry("a.txt", "2024-04-01T08:00:00")}, fourth);

    const auto file = database_.get_file_by_path("a.txt");
    ASSERT_TRUE(file.has_value());
    EXPECT_FALSE(file->is_deleted);
    EXPECT_FALSE(file->deleted_session_id.has_value());
    // A file that comes back continues its old row, so the first sighting survives the deletion.
    EXPECT_EQ(file->first_seen_session_id, session_);
    EXPECT_EQ(file->last_seen_session_id, fourth);

    const auto versions = database_.get_file_versions(file->id);
    // Three recordings make three versions; the deletion neither added nor removed one.
    ASSERT_EQ(versions.size(), 3u);
    // Ordered by modification time; the current one is the last recorded.
    EXPECT_EQ(versions[0].modified_date, "2024-05-02T10:00:00");
    EXPECT_EQ(versions[1].modified_date, "2024-05-01T10:00:00");
    EXPECT_EQ(versions[2].modified_date, "2024-04-01T08:00:00");
    EXPECT_FALSE(versions[0].is_current);
    EXPECT_FALSE(versions[1].is_current);
    // Last in the list yet current, because its modification time is the oldest. Code that takes
    // the first version for the current one would be wrong here.
    EXPECT_TRUE(versions[2].is_current);
    EXPECT_EQ(versions[2].session_id, fourth);
}

TEST_F(Recording, CommitsFallAfterEveryHundredEntriesAndAtTheEnd) {
    struct Case {
        int entries;
        int commit_every;
        int expected_commits;
    };
    // 250 entries commit after 100, 200 and 250. 200 entries commit twice, with no empty third
    // commit at the end, and 5 in steps of 2 commit after 2, 4 and 5.
    for (const auto& c : {Case{250, 100, 3}, Case{200, 100, 2}, Case{7, 100, 1}, Case{5, 2, 3}}) {
        auto path = fresh_catalogue_path("commits");
        BackupDatabase database(path);
        const auto session = database.create_backup_session("2024-05-01", "/b", "/src");
        // Made after the session has been created, so that only the batch's commits are counted.
        ConnectionWatch watch(database);
        database.batch_add_files_incremental(numbered_entries(c.entries), session, c.commit_every);
        EXPECT_EQ(watch.commits, c.expected_commits)
            << c.entries << " entries, commit every " << c.commit_every;
        RawConnection raw(path);
        // Read through a second connection, so rows left in an open transaction would be missing
        // from the count.
        EXPECT_EQ(raw.number("SELECT count(*) FROM file_versions"), c.entries);
    }
}

TEST_F(Recording, TimedCommitsFallOnceTheirTimeHasPassedAndAtTheEnd) {
    struct Case {
        std::chrono::milliseconds commit_after;
        int expected_commits;
    };
    for (const auto& c : {Case{std::chrono::milliseconds(0), 5}, Case{std::chrono::hours(1), 1}}) {
        auto path = fresh_catalogue_path("timed");
        BackupDatabase database(path);
        const auto session = database.create_backup_session("2024-05-01", "/b", "/src");
        ConnectionWatch watch(database);
        database.batch_add_files_timed(numbered_entries(5), session, c.commit_after);
        EXPECT_EQ(watch.commits, c.expected_commits) << c.commit_after.count() << " ms";
        RawConnection raw(path);
        EXPECT_EQ(raw.number("SELECT count(*) FROM file_versions"), 5);
    }
}

TEST_F(Recording, SingleTransactionFormsCommitOnce) {
    ConnectionWatch watch(database_);
    // The same 250 entries take three commits in the incremental form with steps of 100.
    database_.batch_add_files(numbered_entries(250), session_);
    EXPECT_EQ(watch.commits, 1);
    // file1.txt is already in the catalogue from the batch, so its id is the same whichever of the
    // two arguments is evaluated first.
    EXPECT_EQ(
        database_.add_or_update_file("file1.txt", session_, "/b/src", 5, "2024-05-03T00:00:00"),
        database_.get_file_by_path("file1.txt")->id);
    // The watch keeps counting from above, so this second call added exactly one commit.
    EXPECT_EQ(watch.commits, 2);
}

TEST_F(Recording, FailureDuringEntry150KeepsExactlyTheFirstHundred) {
    RawConnection raw(path_);
    // RAISE(ABORT) undoes only the statement that fired the trigger and leaves the transaction
    // open. Entries 101 to 149 therefore vanish only if the batch itself rolls back.
    raw.exec(
        "CREATE TRIGGER refuse_one BEFORE INSERT ON file_versions "
        "WHEN NEW.modified_date = 'refused' BEGIN SELECT RAISE(ABORT, 'refused by test'); END");
    auto entries = numbered_entries(250);
    // This is entry 150, in the middle of the second hundred, so there is both a finished commit
    // before it and unfinished work to lose.
    entries[149].modified_date = "refused";

    EXPECT_THROW(database_.batch_add_files_incremental(entries, session_), DatabaseError);

    EXPECT_EQ(raw.number("SELECT count(*) FROM file_versions"), 100);
    EXPECT_EQ(raw.number("SELECT count(*) FROM files"), 100);
    // file100.txt holds the highest id, so the rows that stayed are the first hundred and not just
    // some hundred.
    EXPECT_EQ(raw.number("SELECT max(id) FROM files WHERE relative_path = 'file100.txt'"),
              raw.number("SELECT max(id) FROM files"));
    EXPECT_FALSE(database_.get_file_by_path("file101.txt").has_value());

    // Nothing of the failed hundred is left open for the next write to commit.
    database_.mark_file_as_deleted("file1.txt", session_);
    // Had the transaction stayed open, the deletion's commit would have carried entries 101 to 149
    // with it, and the count would be 149.
    EXPECT_EQ(raw.number("SELECT count(*) FROM file_versions"), 100);
    EXPECT_EQ(raw.number("SELECT count(*) FROM files WHERE is_deleted = 1"), 1);
}

TEST_F(Recording, EmptyListsIssueNoStatementAtAll) {
    ConnectionWatch watch(database_);
    database_.batch_add_files_incremental({}, session_);
    database_.batch_add_files({}, session_);
    database_.batch_add_failed_files(session_, {});
    // Not even an empty BEGIN and COMMIT may appear, so calling these with nothing to record costs
    // no lock on the catalogue.
    EXPECT_TRUE(watch.statements.empty());
    EXPECT_EQ(watch.commits, 0);
}

TEST_F(Recording, MarkingAnUnknownPathDeletedChangesNothing) {
    // Provides a row that an update with too wide a condition would hit.
    database_.batch_add_files_incremental({file_entry("kept.txt")}, session_);
    sqlite3* handle = CatalogueTestAccess::native_handle(database_);
    // SQLite counts changed rows per connection, so the database's own handle is needed. The
    // counter also catches an update that writes back the same values.
    const auto changes_before = sqlite3_total_changes(handle);
    database_.mark_file_as_deleted("never-seen.txt", session_);
    EXPECT_EQ(sqlite3_total_changes(handle), changes_before);
    EXPECT_EQ(database_.get_all_files().size(), 1u);
}

TEST_F(Recording, SameRelativePathFromTwoSourceFoldersIsTwoFilesInOneRow) {
    database_.batch_add_files_incremental({file_entry("a.txt", "2024-05-01T10:00:00")}, session_);
    const auto other = new_session("/other");
    database_.batch_add_files_incremental({file_entry("a.txt", "2024-03-01T10:00:00")}, other);

    // One row per relative path, as always.
    const auto all = database_.get_all_files();
    ASSERT_EQ(all.size(), 1u);
    ASSERT_EQ(database_.get_file_versions(all[0].id).size(), 2u);
    // Sorted by name and not by recording time: /src was recorded first but comes second.
    EXPECT_EQ(database_.get_source_directories_of("a.txt"),
              (std::vector<std::string>{"/other", "/src"}));

    // Each source folder lists only its own version, and each is current.
    const auto mine = database_.get_file_versions(all[0].id, std::string("/src"));
    const auto theirs = database_.get_file_versions(all[0].id, std::string("/other"));
    ASSERT_EQ(mine.size(), 1u);
    ASSERT_EQ(theirs.size(), 1u);
    EXPECT_EQ(theirs[0].session_id, other);
    EXPECT_TRUE(mine[0].is_current);
    EXPECT_TRUE(theirs[0].is_current);

    EXPECT_EQ(database_.get_all_files(false, "/src").size(), 1u);
    EXPECT_EQ(database_.get_all_files(false, "/other").size(), 1u);
    EXPECT_TRUE(database_.get_all_files(false, "/nowhere").empty());
    // Counted per source folder, so the single row gives 2. Neither session has been completed, so
    // files count without that.
    EXPECT_EQ(database_.get_backup_statistics().total_files, 2);
    EXPECT_TRUE(database_.get_all_files(false, "/src/").empty());  // exact match only

    // Deleted in one source folder, the file is still there in the other.
    database_.mark_file_as_deleted("a.txt", other);
    EXPECT_TRUE(database_.get_all_files(false, "/other").empty());
    EXPECT_EQ(database_.get_all_files(false, "/src").size(), 1u);
    // The row's own flag stays clear as long as one source folder still has the file.
    EXPECT_FALSE(database_.get_file_by_path("a.txt")->is_deleted);
    const auto tree = database_.get_directory_tree(true);
    ASSERT_TRUE(tree.contains("/"));
    // Tree nodes show the state in their own source folder, so the same row appears live under src
    // and deleted under other.
    EXPECT_FALSE(tree.at("/").children.at("src").children.at("a.txt").file->is_deleted);
    EXPECT_TRUE(tree.at("/").children.at("other").children.at("a.txt").file->is_deleted);
    // A source folder with nothing but deleted files disappears as a whole and leaves no empty
    // folder node.
    EXPECT_FALSE(database_.get_directory_tree(false).at("/").children.contains("other"));

    database_.mark_file_as_deleted("a.txt", session_);
    // Now the file is gone from both source folders, and only then does the row itself count as
    // deleted.
    EXPECT_TRUE(database_.get_file_by_path("a.txt")->is_deleted);
}

TEST_F(Recording, AllFilesAreOrderedByPathAndSkipDeletedUnlessAsked) {
    // Added out of order, so that a listing in insertion order would be noticed.
    database_.batch_add_files_incremental(
        {file_entry("b.txt"), file_entry("A.txt"), file_entry("a/z.txt"), file_entry("gone.txt")},
        session_);
    database_.mark_file_as_deleted("gone.txt", session_);
    const auto paths = [](const std::vector<FileRecord>& files) {
        std::vector<std::string> result;
        for (const auto& f : files) {
            result.push_back(f.relative_path);
        }
        return result;
    };
    EXPECT_EQ(paths(database_.get_all_files()),
              (std::vector<std::string>{"A.txt", "a/z.txt", "b.txt"}));
    EXPECT_EQ(paths(database_.get_all_files(true)),
              (std::vector<std::string>{"A.txt", "a/z.txt", "b.txt", "gone.txt"}));
    // The source filter must not hide the deleted file: it belonged to /src and was asked for.
    EXPECT_EQ(paths(database_.get_all_files(true, "/src")),
              (std::vector<std::string>{"A.txt", "a/z.txt", "b.txt", "gone.txt"}));
}

TEST_F(Recording, PathBytesThatAreNotUtf8RoundTripExactly) {
    // Malformed UTF-8 in several ways: a lead byte followed by "/", the bytes ff and fe, which
    // UTF-8 never uses, and c3 followed by a byte that can't continue it. Replacing or dropping
    // any of them would make the path unusable for opening the file.
    const std::string path =
        "caf\xe9/r\xff\xfe"
        "sum\xc3\x28.txt";
    database_.batch_add_files_incremental({file_entry(path)}, session_);
    const auto file = database_.get_file_by_path(path);
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(file->relative_path, path);
    // Splitting at the last "/" has to work on raw bytes, because the lone e9 directly before it
    // is an incomplete sequence.
    EXPECT_EQ(file->directory, "caf\xe9");
    EXPECT_EQ(file->filename,
              "r\xff\xfe"
              "sum\xc3\x28.txt");
    EXPECT_EQ(database_.get_all_files()[0].relative_path, path);
    EXPECT_EQ(database_.get_file_versions_by_path(path).size(), 1u);
    // A path that differs only in those bytes is another file.
    EXPECT_FALSE(database_.get_file_by_path("caf\xc3\xa9/r\xff\xfesum\xc3\x28.txt").has_value());
}

TEST_F(Recording, APathListedTwiceInOneBatchKeepsOneCurrentVersion) {
    // Both entries share a session and a transaction, so the second must take the current mark
    // from a version written moments earlier.
    database_.batch_add_files({file_entry("twice.txt", "2024-05-01T10:00:00"),
                               file_entry("twice.txt", "2024-05-01T11:00:00")},
                              session_);
    const auto versions = database_.get_file_versions_by_path("twice.txt");
    // The repeated path isn't merged: both recordings stay as versions.
    ASSERT_EQ(versions.size(), 2u);
    EXPECT_TRUE(versions[0].is_current);  // 11:00, recorded last
    EXPECT_FALSE(versions[1].is_current);
}

TEST_F(Recording, VersionsOfAnUnknownFileAreEmpty) {
    // An unknown id or path is an ordinary empty result, not an error.
    EXPECT_TRUE(database_.get_file_versions(12345).empty());
    EXPECT_TRUE(database_.get_file_versions_by_path("nothing.txt").empty());
    EXPECT_FALSE(database_.get_file_by_path("nothing.txt").has_value());
}

}  // namespace
}  // namespace kestrova
