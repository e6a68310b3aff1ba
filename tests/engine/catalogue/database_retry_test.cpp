// The retry wrapper around the file look-up: against a real second
// connection that holds the catalogue locked, and against scripted failures.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "engine/catalogue/database.h"
#include "engine/logging.h"
#include "tests/engine/catalogue/database_test_support.h"

namespace kestrova {
namespace {

using test::CollectingSink;
using test::file_entry;
using test::fresh_catalogue_path;
using test::RawConnection;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;

// Checks which failures of a look-up are tried again, what is logged on the way and which
// exception reaches the caller. The fixture's sink_ listens to the database logger and collects
// its lines, so their wording and order are part of the expected result. Locks and a dropped table
// come from a second connection to path_, while the scripted test calls execute_with_retry
// directly with callables that throw. These options keep the waiting short, and the threshold of
// an hour keeps slow-query warnings out of the expected lines.
DatabaseOptions short_waits() {
    DatabaseOptions options;
    options.query_timeout = std::chrono::milliseconds(20);
    options.retry_pause = std::chrono::milliseconds(1);
    options.slow_query_threshold = std::chrono::hours(1);
    return options;
}

class RetryWrapper : public ::testing::Test {
protected:
    // Runs after the members are built, so anything logged while database_ opens isn't collected.
    void SetUp() override { logging::attach_sink(logging::kDatabaseLogger, sink_); }
    void TearDown() override { logging::detach_sink(logging::kDatabaseLogger, sink_); }

    std::shared_ptr<CollectingSink> sink_ = std::make_shared<CollectingSink>();
    std::filesystem::path path_ = fresh_catalogue_path("retry");
    BackupDatabase database_{path_, short_waits()};
};

TEST_F(RetryWrapper, LookupBlockedThroughoutFailsAfterThreeAttempts) {
    const auto session = database_.create_backup_session("2024-05-01", "/b", "/src");
    database_.batch_add_files_incremental({file_entry("a.txt")}, session);

    RawConnection holder(path_);
    // Shuts out readers as well, but only in SQLite's rollback-journal modes. In WAL mode the
    // look-up would get through and this test would fail.
    holder.exec("BEGIN EXCLUSIVE");
    try {
        database_.get_file_by_path("a.txt");
        // Records the failure without leaving the function, so the ROLLBACK below still runs.
        ADD_FAILURE() << "the look-up passed a held lock";
    } catch (const OperationalError& error) {
        // After the last attempt the caller gets SQLite's own error code, not a general "gave up"
        // error.
        EXPECT_EQ(error.primary_code(), SQLITE_BUSY);
    }
    holder.exec("ROLLBACK");

    // The last attempt is reported as an error in place of a third warning.
    EXPECT_THAT(sink_->lines(),
                ElementsAre("warning Database query timeout/lock (attempt 1/3): get_file_by_path",
                            "warning Database query timeout/lock (attempt 2/3): get_file_by_path",
                            "error Database query failed after 3 attempts: get_file_by_path"));
    // The connection is usable again once the lock is gone.
    EXPECT_TRUE(database_.get_file_by_path("a.txt").has_value());
}

TEST_F(RetryWrapper, LookupSucceedsWhenTheLockGoesBeforeTheSecondAttempt) {
    const auto session = database_.create_backup_session("2024-05-01", "/b", "/src");
    database_.batch_add_files_incremental({file_entry("a.txt")}, session);

    RawConnection holder(path_);
    holder.exec("BEGIN EXCLUSIVE");
    // The other program lets go while the wrapper pauses after attempt 1.
    sink_->on_message = [&holder](const std::string& line) {
        if (line.find("attempt 1/3") != std::string::npos) {
            holder.exec("ROLLBACK");
        }
    };

    const auto file = database_.get_file_by_path("a.txt");
    // The callback refers to holder, a local that is destroyed before sink_, so it must not stay
    // attached.
    sink_->on_message = nullptr;

    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(file->relative_path, "a.txt");
    EXPECT_THAT(sink_->lines(),
                ElementsAre("warning Database query timeout/lock (attempt 1/3): get_file_by_path"));
}

TEST_F(RetryWrapper, OperationalErrorWithoutLockGoesToTheCallerAtOnceAndSilently) {
    RawConnection other(path_);
    other.exec("DROP TABLE files");
    try {
        database_.get_file_by_path("a.txt");
        ADD_FAILURE() << "the look-up found a dropped table";
    } catch (const OperationalError& error) {
        // Neither a lock nor a timeout, so trying again is pointless; the error passes through
        // with no log line.
        EXPECT_EQ(error.primary_code(), SQLITE_ERROR);
        EXPECT_THAT(error.what(), ::testing::HasSubstr("no such table"));
    }
    EXPECT_THAT(sink_->lines(), IsEmpty());
}

// Scripted failures: each attempt in turn throws the given error or, past the
// end of the script, returns 7.
struct Script {
    const char* label;
    std::vector<std::function<void()>> failures;
    // Handed over as the query timeout; it decides whether an I/O error counts as a timeout.
    std::chrono::milliseconds timeout;
    std::vector<std::string> expected_lines;
    bool expect_result;
};

TEST_F(RetryWrapper, ScriptedFailuresFollowTheRules) {
    // The capitals check that a lock is recognised whatever the letter case of the message.
    const auto busy = [] { throw OperationalError(SQLITE_BUSY, "database is LOCKED"); };
    const auto io = [] { throw OperationalError(SQLITE_IOERR, "disk I/O error"); };
    // A DatabaseError and not an OperationalError, which puts it among the unexpected errors:
    // logged once and not retried.
    const auto corrupt = [] {
        throw DatabaseError(SQLITE_CORRUPT, "database disk image is malformed");
    };
    const auto generic = [] { throw std::runtime_error("bad value"); };
    const std::chrono::milliseconds never(3'600'000);
    // Elapsed time is never below zero, so each failed attempt counts as having outlasted this
    // timeout.
    const std::chrono::milliseconds always(-1);

    const std::vector<Script> scripts = {
        {"lock in any letter case, then success",
         {busy},
         never,
         {"warning Database query timeout/lock (attempt 1/2): lookup"},
         true},
        {"two locks exhaust two attempts",
         {busy, busy},
         never,
         {"warning Database query timeout/lock (attempt 1/2): lookup",
          "error Database query failed after 2 attempts: lookup"},
         false},
        {"an I/O error that outlasted the timeout is retried",
         {io},
         always,
         {"warning Database query timeout/lock (attempt 1/2): lookup"},
         true},
        {"a quick I/O error is passed on at once", {io}, never, {}, false},
        {"corruption is unexpected",
         {corrupt},
         never,
         {"error Unexpected error in lookup: database disk image is malformed"},
         false},
        {"any other error is unexpected",
         {generic},
         never,
         {"error Unexpected error in lookup: bad value"},
         false},
    };
    for (const auto& script : scripts) {
        // A new sink for each script keeps its lines apart; the fixture's sink_ stays attached and
        // collects them all.
        auto sink = std::make_shared<CollectingSink>();
        logging::attach_sink(logging::kDatabaseLogger, sink);
        std::size_t attempt = 0;
        bool returned = false;
        try {
            const int value = execute_with_retry(
                "lookup",
                [&] {
                    if (attempt < script.failures.size()) {
                        // The index moves on before the call throws; otherwise each retry would
                        // meet the same error. With {busy}, the second call is past the end and
                        // returns 7.
                        script.failures[attempt++]();
                    }
                    return 7;
                },
                2, script.timeout, std::chrono::milliseconds(0), std::chrono::hours(1));
            returned = value == 7;
        } catch (const std::exception&) {
        }
        // Placed after the catch, so the sink is detached whether the script returned or threw.
        logging::detach_sink(logging::kDatabaseLogger, sink);
        EXPECT_EQ(returned, script.expect_result) << script.label;
        EXPECT_EQ(sink->lines(), script.expected_lines) << script.label;
    }
}

TEST_F(RetryWrapper, SlowQueryIsReportedWithItsDuration) {
    DatabaseOptions options = short_waits();
    options.slow_query_threshold = std::chrono::milliseconds(-1);  // every query is slow
    // A second database on the same catalogue, because the options are given at construction.
    BackupDatabase database(path_, options);
    // A path that isn't found is a normal result, and the query is timed all the same.
    EXPECT_FALSE(database.get_file_by_path("a.txt").has_value());
    EXPECT_THAT(sink_->lines(),
                ElementsAre(MatchesRegex("warning Slow query detected: get_file_by_path took "
                                         "[0-9]+\\.[0-9][0-9]s")));
}

}  // namespace
}  // namespace kestrova
