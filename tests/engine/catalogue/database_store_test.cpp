// Opening the catalogue, its schema and upgrade, and the session and
// failed-file records.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>

#include "engine/catalogue/database.h"
#include "engine/catalogue/database_schema.h"
#include "engine/logging.h"
#include "tests/engine/catalogue/database_test_support.h"

namespace kestrova {
namespace {

using test::CollectingSink;
using test::fresh_catalogue_path;
using test::RawConnection;

// "name type notnull default pk" per column, as PRAGMA table_info reports it.
std::vector<std::string> describe_columns(RawConnection& raw, const std::string& table) {
    // The word notnull is an SQL keyword in SQLite, so it is quoted to be read as a column name.
    // Joining NULL with || makes the whole text NULL, so a column without a default is given '-'
    // instead. "status TEXT 0 'in_progress' 0" thus reads: nullable, with a default in its SQL
    // quotes, and outside the primary key.
    return raw.column(
        "SELECT name || ' ' || type || ' ' || \"notnull\" || ' ' || "
        "coalesce(dflt_value, '-') || ' ' || pk FROM pragma_table_info('" +
        table + "')");
}

TEST(CatalogueSchema, NewCatalogueHasEveryTableColumnAndIndexInOrder) {
    const auto path = fresh_catalogue_path();
    BackupDatabase database(path);
    RawConnection raw(path);

    EXPECT_EQ(raw.column("SELECT name FROM sqlite_master WHERE type = 'table' "
                         "AND name NOT LIKE 'sqlite_%' ORDER BY rowid"),
              (std::vector<std::string>{"backup_sessions", "files", "file_versions",
                                        "exclusion_patterns", "configuration", "failed_files",
                                        "source_files", "file_deletions"}));
    EXPECT_EQ(raw.column("SELECT name FROM sqlite_master WHERE type = 'index' "
                         "AND name NOT LIKE 'sqlite_%' ORDER BY rowid"),
              (std::vector<std::string>{"idx_files_relative_path", "idx_files_deleted",
                                        "idx_file_versions_file_id", "idx_file_versions_session_id",
                                        "idx_file_versions_current", "idx_backup_sessions_date",
                                        "idx_failed_files_session_id", "idx_source_files_source"}));

    const std::vector<std::pair<std::string, std::vector<std::string>>> expected = {
        {"backup_sessions",
         {"id INTEGER 0 - 1", "backup_date TEXT 1 - 0", "backup_folder TEXT 1 - 0",
          "source_directory TEXT 1 - 0", "files_added INTEGER 0 0 0",
          "files_modified INTEGER 0 0 0", "files_deleted INTEGER 0 0 0",
          "files_unchanged INTEGER 0 0 0", "total_size_bytes INTEGER 0 0 0",
          "backup_duration_seconds REAL 0 0 0", "status TEXT 0 'in_progress' 0",
          "error_message TEXT 0 - 0", "created_at TIMESTAMP 0 CURRENT_TIMESTAMP 0",
          "completed_at TIMESTAMP 0 - 0", "files_failed INTEGER 0 0 0"}},
        {"files",
         {"id INTEGER 0 - 1", "relative_path TEXT 1 - 0", "filename TEXT 1 - 0",
          "directory TEXT 1 - 0", "first_seen_session_id INTEGER 0 - 0",
          "last_seen_session_id INTEGER 0 - 0", "is_deleted INTEGER 0 0 0",
          "deleted_session_id INTEGER 0 - 0", "created_at TIMESTAMP 0 CURRENT_TIMESTAMP 0"}},
        {"file_versions",
         {"id INTEGER 0 - 1", "file_id INTEGER 1 - 0", "session_id INTEGER 1 - 0",
          "backup_folder TEXT 1 - 0", "file_size_bytes INTEGER 1 - 0",
          "modified_date TIMESTAMP 1 - 0", "md5_hash TEXT 0 - 0", "sha256_hash TEXT 0 - 0",
          "is_current INTEGER 0 1 0", "created_at TIMESTAMP 0 CURRENT_TIMESTAMP 0",
          "modified_ns INTEGER 0 - 0"}},
        {"exclusion_patterns",
         {"id INTEGER 0 - 1", "pattern TEXT 1 - 0", "description TEXT 0 - 0",
          "is_active INTEGER 0 1 0", "created_at TIMESTAMP 0 CURRENT_TIMESTAMP 0"}},
        {"configuration",
         {"key TEXT 0 - 1", "value TEXT 1 - 0", "value_type TEXT 0 'string' 0",
          "description TEXT 0 - 0", "updated_at TIMESTAMP 0 CURRENT_TIMESTAMP 0"}},
        {"failed_files",
         {"id INTEGER 0 - 1", "session_id INTEGER 1 - 0", "file_path TEXT 1 - 0",
          "error_message TEXT 1 - 0", "created_at TIMESTAMP 0 CURRENT_TIMESTAMP 0"}},
        {"source_files",
         {"file_id INTEGER 1 - 1", "source_directory TEXT 1 - 2",
          "first_seen_session_id INTEGER 0 - 0", "last_seen_session_id INTEGER 0 - 0",
          "is_deleted INTEGER 0 0 0", "deleted_session_id INTEGER 0 - 0"}},
        {"file_deletions",
         {"file_id INTEGER 1 - 1", "source_directory TEXT 1 - 2", "session_id INTEGER 1 - 3"}},
    };
    for (const auto& [table, columns] : expected) {
        EXPECT_EQ(describe_columns(raw, table), columns) << table;
    }

    // Foreign keys, with the cascades of versions and failed files.
    EXPECT_EQ(raw.column("SELECT \"from\" || '>' || \"table\" || '.' || \"to\" || ' ' || on_delete "
                         "FROM pragma_foreign_key_list('file_versions') ORDER BY \"from\""),
              (std::vector<std::string>{"file_id>files.id CASCADE",
                                        "session_id>backup_sessions.id NO ACTION"}));
    EXPECT_EQ(raw.column("SELECT \"from\" || ' ' || on_delete "
                         "FROM pragma_foreign_key_list('failed_files')"),
              (std::vector<std::string>{"session_id CASCADE"}));
    EXPECT_EQ(raw.column("SELECT \"from\" FROM pragma_foreign_key_list('files') ORDER BY \"from\""),
              (std::vector<std::string>{"deleted_session_id", "first_seen_session_id",
                                        "last_seen_session_id"}));
    // SQLite's defaults stay as they are.
    EXPECT_EQ(raw.column("PRAGMA journal_mode"), std::vector<std::string>{"delete"});
}

// SQLite normally checks foreign keys only on a connection that has switched them on, so the
// declarations in the schema prove nothing by themselves. The new catalogue has no session 42, and
// both the single and the batch insert must therefore be refused.
TEST(CatalogueSchema, ForeignKeysAreEnforced) {
    BackupDatabase database(fresh_catalogue_path());
    EXPECT_THROW(database.add_failed_file(42, "a.txt", "no such session"), DatabaseError);
    EXPECT_THROW(database.batch_add_files_incremental({test::file_entry("a.txt")}, 42),
                 DatabaseError);
}

TEST(CatalogueSchema, OldCatalogueGainsLaterColumnsAndTablesAndItsSessionsReadZero) {
    const auto path = fresh_catalogue_path();
    {
        // The six tables as the first release made them.
        RawConnection raw(path);
        for (const auto table : schema::kTables) {
            raw.exec(std::string(table));
        }
        raw.exec(
            "INSERT INTO backup_sessions (backup_date, backup_folder, source_directory, "
            "files_added, status) VALUES ('2023-01-02', '/b/2023-01-02', '/src', 7, "
            "'completed')");
    }
    auto sink = std::make_shared<CollectingSink>();
    logging::attach_sink(logging::kDatabaseLogger, sink);
    {
        BackupDatabase upgraded(path);
        const auto sessions = upgraded.get_backup_sessions();
        ASSERT_EQ(sessions.size(), 1u);
        EXPECT_EQ(sessions[0].files_added, 7);
        EXPECT_EQ(sessions[0].files_failed, 0);
    }
    {
        // Opening an up-to-date catalogue again changes nothing.
        BackupDatabase reopened(path);
        EXPECT_EQ(reopened.get_backup_sessions().size(), 1u);
    }
    logging::detach_sink(logging::kDatabaseLogger, sink);
    EXPECT_TRUE(sink->lines().empty());

    RawConnection raw(path);
    EXPECT_EQ(raw.column("SELECT name FROM pragma_table_info('backup_sessions') "
                         "ORDER BY cid DESC LIMIT 1"),
              std::vector<std::string>{"files_failed"});
    EXPECT_EQ(raw.column("SELECT name FROM pragma_table_info('file_versions') "
                         "ORDER BY cid DESC LIMIT 1"),
              std::vector<std::string>{"modified_ns"});
    EXPECT_EQ(raw.number("SELECT count(*) FROM sqlite_master WHERE type = 'table' "
                         "AND name NOT LIKE 'sqlite_%'"),
              8);
}

// Both paths fail for the same reason as SQLite sees it, so callers can rely on one error type and
// one code for a folder that can't be used.
TEST(CatalogueOpening, FailsWithCannotOpenWhenTheFolderIsUnusable) {
    const auto scratch = test::make_scratch_dir("unusable");
    test::write_file(scratch / "plain_file", "not a folder");
    const std::vector<std::filesystem::path> unusable = {
        scratch / "missing" / kCatalogueFileName,     // folder does not exist
        scratch / "plain_file" / kCatalogueFileName,  // a file where the folder should be
    };
    // try and catch are used instead of EXPECT_THROW because the code inside the error is checked
    // as well. ADD_FAILURE is reached only if the constructor returns, and the loop then still
    // goes on to the next path.
    for (const auto& path : unusable) {
        try {
            BackupDatabase database(path);
            ADD_FAILURE() << "opened " << path;
        } catch (const OperationalError& error) {
            EXPECT_EQ(error.primary_code(), SQLITE_CANTOPEN) << path;
        }
    }
    // Opening must not create the missing folder: a backup disk that is not mounted would
    // otherwise seem to have a new, empty catalogue.
    EXPECT_FALSE(std::filesystem::exists(scratch / "missing"));
}

TEST(CatalogueOpening, ACatalogueThatIsNotADatabaseIsReportedAsSuch) {
    const auto path = fresh_catalogue_path();
    // The file must have content, because SQLite takes an empty file for a new database. These
    // 4096 bytes lack the header that every SQLite file begins with.
    test::write_file(path, std::string(4096, 'x'));
    try {
        BackupDatabase database(path);
        ADD_FAILURE() << "opened a file that is not a database";
    } catch (const DatabaseError& error) {
        // The type separates the two kinds of failure: a folder that can't be used is an
        // OperationalError, while a damaged or foreign file is a DatabaseError that does not count
        // as operational.
        EXPECT_FALSE(error.is_operational());
        EXPECT_EQ(error.primary_code(), SQLITE_NOTADB);
    }
}

// The destructor also runs on this object after the two explicit closes, so closing must tolerate
// being repeated. Reading and writing are both tried afterwards, and each must throw instead of
// using a closed connection.
TEST(CatalogueOpening, CloseIsIdempotentAndLaterUseFailsCleanly) {
    BackupDatabase database(fresh_catalogue_path());
    database.close();
    database.close();
    EXPECT_FALSE(database.is_open());
    EXPECT_THROW(database.get_backup_sessions(), DatabaseError);
    EXPECT_THROW(database.create_backup_session("2024-05-01", "/b", "/s"), DatabaseError);
}

// ---- Identity and access ------------------------------------------------

TEST(CatalogueIdentity, EachCatalogueHasALastingIdentityOfItsOwn) {
    // The path is kept because the same file is opened three times: to create it, to reopen it,
    // and to read it directly.
    const auto path = fresh_catalogue_path("first");
    std::string id;
    {
        BackupDatabase database(path);
        id = database.catalogue_id();
    }
    // MatchesRegex has to match the whole string, so the identity is exactly 32 lower-case
    // hexadecimal digits with nothing before or after them.
    EXPECT_THAT(id, ::testing::MatchesRegex("[0-9a-f]{32}"));
    {
        BackupDatabase reopened(path);
        EXPECT_EQ(reopened.catalogue_id(), id);
    }
    BackupDatabase other(fresh_catalogue_path("second"));
    EXPECT_NE(other.catalogue_id(), id);
    // Reading the row directly shows that the identity is stored in the file under this key and
    // not worked out from the path.
    RawConnection raw(path);
    EXPECT_EQ(raw.column("SELECT value FROM configuration WHERE key = 'catalogue_id'"),
              std::vector<std::string>{id});
}

TEST(CatalogueIdentity, AnEarlierBuildsCatalogueGetsOneWhenOpened) {
    const auto path = fresh_catalogue_path();
    { BackupDatabase database(path); }
    {
        // As a build that knew no identity left it.
        RawConnection raw(path);
        // This empties the whole table, not only the identity's row, so the next opening finds
        // neither that row nor any other setting.
        raw.exec("DELETE FROM configuration");
    }
    std::string id;
    {
        BackupDatabase upgraded(path);
        id = upgraded.catalogue_id();
    }
    EXPECT_THAT(id, ::testing::MatchesRegex("[0-9a-f]{32}"));
    // A third opening is needed: an identity that was made up at each opening but never saved
    // would pass the pattern above and fail only here.
    BackupDatabase reopened(path);
    EXPECT_EQ(reopened.catalogue_id(), id);
}

TEST(CatalogueAccess, TheCatalogueAndItsJournalAreTheOwnersAloneWhateverTheUmask) {
    // With a mask of 0 nothing is taken away from the requested mode, so 0600 can't come about by
    // luck of the umask. The mask 022 is a common one, which by itself would leave a file readable
    // by others.
    for (const mode_t mask : {mode_t{0}, mode_t{022}}) {
        SCOPED_TRACE(mask);
        const auto path = fresh_catalogue_path();
        // The umask belongs to the whole process. It is changed only around the opening, which
        // creates the file, and put back before anything else is created.
        const mode_t previous = ::umask(mask);
        BackupDatabase database(path);
        ::umask(previous);
        EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::perms(0600));
        // A write under way has its journal beside the catalogue.
        sqlite3* handle = CatalogueTestAccess::native_handle(database);
        // BEGIN IMMEDIATE takes the write lock at once, and the INSERT makes SQLite save the old
        // page in the journal before changing it. The transaction is left open on purpose, because
        // in "delete" mode the journal is gone as soon as it ends.
        ASSERT_EQ(sqlite3_exec(handle,
                               "BEGIN IMMEDIATE; INSERT INTO configuration (key, value) "
                               "VALUES ('probe', 'x')",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        // SQLite names the journal after the database file with "-journal" appended. It holds old
        // pages of the catalogue, so it needs the same protection as the catalogue itself.
        const std::filesystem::path journal = path.string() + "-journal";
        EXPECT_EQ(std::filesystem::status(journal).permissions(), std::filesystem::perms(0600));
        // Rolling back removes the probe row and the journal, and leaves no transaction open when
        // the catalogue is closed.
        sqlite3_exec(handle, "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

TEST(CatalogueAccess, AnEarlierBuildsCatalogueBecomesTheOwnersAloneWhenOpened) {
    const auto path = fresh_catalogue_path();
    { BackupDatabase database(path); }
    // The mode is widened after the catalogue has been closed, so only the next opening can bring
    // it back from 0644 to 0600.
    std::filesystem::permissions(path, std::filesystem::perms(0644));
    BackupDatabase reopened(path);
    EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::perms(0600));
}

class SessionLifecycle : public ::testing::Test {
protected:
    // Members are initialised in the order they are declared, so path_ has to stay above
    // database_, which is opened on it. GoogleTest builds a new fixture for each test, so no test
    // sees the sessions of another.
    std::filesystem::path path_ = fresh_catalogue_path("sessions");
    BackupDatabase database_{path_};

    std::int64_t new_session(const std::string& source = "/src") {
        // The sessions made here share date and folder, so tests tell them apart by their id or
        // source directory.
        return database_.create_backup_session("2024-05-01", "/backup/2024-05-01", source);
    }
    // Looks the session up in the public listing, so the tests see what a caller would. If the id
    // is not there, the failure is recorded and an empty session returned: a function that returns
    // a value can't use the fatal assertions.
    BackupSession session(std::int64_t id) {
        for (auto& s : database_.get_backup_sessions(1000)) {
            if (s.id == id) {
                return s;
            }
        }
        ADD_FAILURE() << "no session " << id;
        return {};
    }
};

TEST_F(SessionLifecycle, NewSessionIsInProgressAndListedAsIncomplete) {
    const auto first = new_session("/one");
    const auto second = new_session("/two");
    const auto created = session(second);
    EXPECT_EQ(created.status, "in_progress");
    EXPECT_EQ(created.backup_date, "2024-05-01");
    EXPECT_EQ(created.backup_folder, "/backup/2024-05-01");
    EXPECT_EQ(created.source_directory, "/two");
    EXPECT_FALSE(created.completed_at.has_value());
    EXPECT_FALSE(created.created_at.empty());

    const auto incomplete = database_.get_incomplete_sessions();
    // The size is asserted, not just expected, because the list is indexed next.
    ASSERT_EQ(incomplete.size(), 2u);
    // Both sessions have the same backup_date, so the date alone can't put them in this order.
    EXPECT_EQ(incomplete[0].id, second);  // newest first
    EXPECT_EQ(incomplete[1].id, first);

    // Committed: another connection sees it at once.
    RawConnection raw(path_);
    EXPECT_EQ(raw.number("SELECT count(*) FROM backup_sessions WHERE status = 'in_progress'"), 2);
}

// Three sessions are ended in three different ways and read back afterwards, so a change that
// touched more than its own row would show up in one of the others.
TEST_F(SessionLifecycle, FinalStatesSetCompletedAtAndTheirFields) {
    const auto completed = new_session();
    const auto failed = new_session();
    const auto interrupted = new_session();

    SessionStats stats;
    stats.files_added = 3;
    stats.files_failed = 2;
    stats.backup_duration_seconds = 1.5;  // the other counters stay unset
    // Only the counters that were set carry values. The unset ones must be read back as 0 below
    // and must neither fail the update nor come back as NULL.
    database_.complete_backup_session(completed, stats);
    database_.fail_backup_session(failed, "Disk full");
    database_.mark_session_as_interrupted(interrupted);

    const auto c = session(completed);
    EXPECT_EQ(c.status, "completed");
    EXPECT_EQ(c.files_added, 3);
    EXPECT_EQ(c.files_failed, 2);
    EXPECT_EQ(c.files_modified, 0);
    EXPECT_EQ(c.files_deleted, 0);
    EXPECT_EQ(c.files_unchanged, 0);
    EXPECT_EQ(c.total_size_bytes, 0);
    EXPECT_DOUBLE_EQ(c.backup_duration_seconds, 1.5);
    EXPECT_TRUE(c.completed_at.has_value());
    EXPECT_FALSE(c.error_message.has_value());

    const auto f = session(failed);
    EXPECT_EQ(f.status, "failed");
    // error_message is optional, and an empty optional never equals a string, so this checks both
    // that a message exists and what it says.
    EXPECT_EQ(f.error_message, "Disk full");
    EXPECT_TRUE(f.completed_at.has_value());

    const auto i = session(interrupted);
    EXPECT_EQ(i.status, "interrupted");
    EXPECT_TRUE(i.completed_at.has_value());

    // An interrupted session counts as ended too: once marked, it must not be listed as incomplete
    // again.
    EXPECT_TRUE(database_.get_incomplete_sessions().empty());
}

TEST_F(SessionLifecycle, LastSuccessfulSessionIgnoresEveryOtherState) {
    // With no session at all the answer is an empty optional, not an exception.
    EXPECT_FALSE(database_.get_last_successful_session().has_value());

    // One session for each state that is not a success: failed, interrupted and in progress. The
    // answer must stay empty.
    database_.fail_backup_session(new_session(), "boom");
    database_.mark_session_as_interrupted(new_session());
    new_session();  // still in progress
    EXPECT_FALSE(database_.get_last_successful_session().has_value());

    const auto older = new_session("/older");
    database_.complete_backup_session(older, {});
    const auto newer = new_session("/newer");
    database_.complete_backup_session(newer, {});
    // A failure comes after the last success, so an answer that merely took the newest session
    // would be wrong here.
    database_.fail_backup_session(new_session(), "later failure");

    // Two sessions are completed by now, and the later one has to win; the source directory
    // confirms that the fields belong to the same row as the id.
    const auto last = database_.get_last_successful_session();
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->id, newer);
    EXPECT_EQ(last->source_directory, "/newer");
}

TEST_F(SessionLifecycle, FailedFilesAreListedInBinaryPathOrderPerSession) {
    const auto session_id = new_session();
    const auto other = new_session();
    // The order given here, a, B, dir, differs from the expected order, so returning the rows as
    // they were inserted would fail the test.
    database_.batch_add_failed_files(
        session_id,
        {{"a.txt", "Permission denied"}, {"B.txt", "File vanished"}, {"dir/c.txt", "Stalled"}});
    database_.add_failed_file(other, "elsewhere.txt", "Other session");

    const auto failed = database_.get_failed_files(session_id);
    ASSERT_EQ(failed.size(), 3u);
    // Binary order compares byte values: 'B' is 66, 'a' is 97 and 'd' is 100. An order that
    // ignored case would put a.txt first.
    EXPECT_EQ(failed[0].file_path, "B.txt");
    EXPECT_EQ(failed[0].error_message, "File vanished");
    EXPECT_EQ(failed[1].file_path, "a.txt");
    EXPECT_EQ(failed[2].file_path, "dir/c.txt");
    EXPECT_FALSE(failed[0].created_at.empty());
    EXPECT_EQ(database_.get_failed_files(other).size(), 1u);
    // An unknown session yields an empty list, just like a session without failures.
    EXPECT_TRUE(database_.get_failed_files(999).empty());
}

}  // namespace
}  // namespace kestrova
