// Every source folder's files stay its own: two source folders that hold the
// same relative path, nested source folders backed up on one day, a file
// replaced by a folder of its name, and modification times across a change
// of time zone or the hour repeated at the end of daylight-saving time.
// Every result is checked by restoring each version and comparing bytes.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/catalogue/sqlite_connection.h"
#include "platform/path_text.h"
#include "tests/engine/run/run_test_fixture.h"
#include "tests/support/test_environment.h"

namespace kestrova::test {
namespace {

namespace fs = std::filesystem;

// The time zone of the process for one test, set back afterwards.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) {
            old_ = old;
        }
        set(zone);
    }
    ~ScopedTimeZone() { old_ ? set(old_->c_str()) : (::unsetenv("TZ"), ::tzset()); }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

    static void set(const char* zone) {
        ::setenv("TZ", zone, 1);
        ::tzset();
    }

private:
    std::optional<std::string> old_;
};

class SourceFoldersTest : public RunTest {
protected:
    bool run_source(const fs::path& source, const std::string& date) {
        auto engine = make_engine(source);
        const bool result = engine->run_backup(date);
        engine->close();
        return result;
    }

    BackupSession last_session() {
        BackupDatabase db(catalogue());
        return db.get_backup_sessions(1).front();
    }

    // Restores every version of `relative_path` backed up from `source` and
    // answers their contents, newest first.
    std::vector<std::string> restored_versions(const fs::path& source,
                                               const std::string& relative_path) {
        auto engine = make_engine(source);
        const std::string source_text = platform::path_to_utf8(platform::resolved_absolute(source));
        std::vector<std::string> contents;
        const auto file = engine->db().get_file_by_path(relative_path);
        EXPECT_TRUE(file) << relative_path;
        if (!file) {
            return contents;
        }
        for (const auto& version : engine->db().get_file_versions(file->id, source_text)) {
            const fs::path target = make_scratch_dir("restored");
            EXPECT_TRUE(engine->restore_file(relative_path, version.id, target));
            const std::string bytes = read_file(target / relative_path);
            EXPECT_EQ(md5_of(bytes), version.md5_hash) << relative_path;
            contents.push_back(bytes);
        }
        engine->close();
        return contents;
    }
};

struct SharedPathCase {
    const char* name;
    std::string first;
    std::string second;
};

class TwoSourcesSharingAPath : public SourceFoldersTest,
                               public ::testing::WithParamInterface<SharedPathCase> {};

TEST_P(TwoSourcesSharingAPath, EachKeepsAndRestoresItsOwnFileAndLaterRunsCopyNothing) {
    const fs::path one = make_scratch_dir("one");
    const fs::path two = make_scratch_dir("two");
    write_file(one / "a" / "file.txt", GetParam().first);
    write_file(two / "a" / "file.txt", GetParam().second);
    // The same modification second: with equal sizes the second file looked
    // unchanged against the first one's version and was never copied.
    set_modified(one / "a" / "file.txt", 1'700'000'000);
    set_modified(two / "a" / "file.txt", 1'700'000'000);

    ASSERT_TRUE(run_source(one, "2024-03-01"));
    ASSERT_TRUE(run_source(two, "2024-03-01"));
    EXPECT_EQ(last_session().files_added, 1);
    EXPECT_EQ(restored_versions(one, "a/file.txt"), std::vector<std::string>{GetParam().first});
    EXPECT_EQ(restored_versions(two, "a/file.txt"), std::vector<std::string>{GetParam().second});

    // Neither changed: no run copies either again.
    for (const auto& source : {one, two}) {
        ASSERT_TRUE(run_source(source, "2024-03-02"));
        const auto session = last_session();
        EXPECT_EQ(session.files_unchanged, 1) << source;
        EXPECT_EQ(session.files_added + session.files_modified, 0) << source;
    }

    // A file deleted in one source folder is still there in the other.
    fs::remove(two / "a" / "file.txt");
    ASSERT_TRUE(run_source(two, "2024-03-03"));
    ASSERT_TRUE(run_source(one, "2024-03-03"));
    EXPECT_EQ(last_session().files_unchanged, 1);
    BackupDatabase db(catalogue());
    const auto current = [&](const fs::path& source) {
        return db.get_all_files(false, platform::path_to_utf8(platform::resolved_absolute(source)));
    };
    EXPECT_EQ(current(one).size(), 1u);
    EXPECT_TRUE(current(two).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TwoSourcesSharingAPath,
    ::testing::Values(SharedPathCase{"EqualSizeAndTime", "first source", "other source"},
                      SharedPathCase{"DifferentSizes", "first", "the second source's file"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(SourceFoldersTest, NestedSourceFoldersOnOneDayKeepEveryCopy) {
    const fs::path data = make_scratch_dir("data");
    write_file(data / "sub" / "f.txt", "inner, first");
    write_file(data / "top.txt", "top");
    ASSERT_TRUE(run_source(data / "sub", "2024-03-01"));

    // The folder list changed during the day: now the parent is backed up,
    // and sub/f.txt changed meanwhile. Its copy path is the inner one's.
    write_file(data / "sub" / "f.txt", "inner, second version");
    ASSERT_TRUE(run_source(data, "2024-03-01"));
    EXPECT_THAT(texts(), ::testing::Contains(::testing::StartsWith("Put 1 copy file(s) apart")));

    EXPECT_EQ(restored_versions(data / "sub", "f.txt"), std::vector<std::string>{"inner, first"});
    EXPECT_EQ(restored_versions(data, "sub/f.txt"),
              std::vector<std::string>{"inner, second version"});
    EXPECT_EQ(restored_versions(data, "top.txt"), std::vector<std::string>{"top"});
}

// The outer run copied the file c where the inner source folder's copy
// folder goes; every later run of that day still backs up both.
TEST_F(SourceFoldersTest, AnInnerSourceFolderThatWasAFileOfTheOuterOneThatDayIsBackedUp) {
    const fs::path a = make_scratch_dir("a");
    write_file(a / "c", "c was a file");
    ASSERT_TRUE(run_source(a, "2024-03-01"));
    fs::remove(a / "c");
    write_file(a / "c" / "x.txt", "inside the folder c");

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(run_source(a / "c", "2024-03-01"));
        EXPECT_EQ(last_session().files_failed, 0);
        EXPECT_THAT(texts(), ::testing::Not(::testing::Contains(
                                 ::testing::HasSubstr("Cannot write the session marker"))));
    }
    ASSERT_TRUE(run_source(a, "2024-03-01"));
    EXPECT_EQ(last_session().files_failed, 0);

    EXPECT_EQ(restored_versions(a, "c"), std::vector<std::string>{"c was a file"});
    EXPECT_EQ(restored_versions(a, "c/x.txt"), std::vector<std::string>{"inside the folder c"});
    EXPECT_EQ(restored_versions(a / "c", "x.txt"), std::vector<std::string>{"inside the folder c"});
}

TEST_F(SourceFoldersTest, NestedSourceFoldersKeepACopyThatACutOffKeepingGaveTwoNames) {
    const fs::path data = make_scratch_dir("data");
    write_file(data / "sub" / "f.txt", "the day before");
    ASSERT_TRUE(run_source(data, "2024-02-29"));
    write_file(data / "sub" / "f.txt", "inner, first");
    ASSERT_TRUE(run_source(data / "sub", "2024-03-01"));
    // What a run of data/sub killed after it made the kept name, and before
    // it moved the version there, leaves: a second name of the copy.
    const fs::path dated = platform::resolved_absolute(root_) / "2024-03-01";
    const fs::path inner_copy_folder =
        dated / BackupEngine::sanitised_source_path(platform::resolved_absolute(data / "sub"));
    const fs::path kept_folder =
        dated / ".kestrova-versions" / "session-2" /
        BackupEngine::sanitised_source_path(platform::resolved_absolute(data / "sub"));
    fs::create_directories(kept_folder);
    fs::create_hard_link(inner_copy_folder / "f.txt", kept_folder / "f.txt");

    // The parent's copy of sub/f.txt has that copy's path. The version of
    // data/sub names it, so it is not a name left over for dropping.
    write_file(data / "sub" / "f.txt", "inner, second version");
    ASSERT_TRUE(run_source(data, "2024-03-01"));

    EXPECT_EQ(restored_versions(data / "sub", "f.txt"), std::vector<std::string>{"inner, first"});
    EXPECT_EQ(restored_versions(data, "sub/f.txt"),
              (std::vector<std::string>{"inner, second version", "the day before"}));
}

TEST_F(SourceFoldersTest, ACopyNoVersionNamesIsWrittenOverNotPutApart) {
    write_file(source_ / "a.txt", "recorded");
    ASSERT_TRUE(run_source(source_, "2024-03-01"));
    // What a run cut off after its copy and before its record leaves.
    write_file(copy_folder() / "b.txt", "an unrecorded copy");
    write_file(source_ / "b.txt", "the file itself");
    texts();
    ASSERT_TRUE(run_source(source_, "2024-03-01"));
    EXPECT_THAT(texts(), ::testing::Not(::testing::Contains(::testing::StartsWith("Put "))));
    EXPECT_EQ(read_file(copy_folder() / "b.txt"), "the file itself");
    EXPECT_EQ(restored_versions(source_, "b.txt"), std::vector<std::string>{"the file itself"});
}

struct ReplacedCase {
    const char* name;
    bool file_first;
};

class ReplacedOnOneDay : public SourceFoldersTest,
                         public ::testing::WithParamInterface<ReplacedCase> {};

TEST_P(ReplacedOnOneDay, BothShapesAreBackedUpAndRestore) {
    const fs::path x = source_ / "x";
    const auto make_file = [&] { write_file(x, "x was a file"); };
    const auto make_folder = [&] { write_file(x / "a.txt", "inside the folder x"); };
    GetParam().file_first ? make_file() : make_folder();
    ASSERT_TRUE(run_source(source_, "2024-03-01"));
    fs::remove_all(x);
    GetParam().file_first ? make_folder() : make_file();

    // Today's second copy finds its place like any other, at every run.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(run_source(source_, "2024-03-01"));
        EXPECT_EQ(last_session().files_failed, 0);
    }
    EXPECT_EQ(restored_versions(source_, "x"), std::vector<std::string>{"x was a file"});
    EXPECT_EQ(restored_versions(source_, "x/a.txt"),
              std::vector<std::string>{"inside the folder x"});
}

INSTANTIATE_TEST_SUITE_P(Cases, ReplacedOnOneDay,
                         ::testing::Values(ReplacedCase{"FileThenFolder", true},
                                           ReplacedCase{"FolderThenFile", false}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(SourceFoldersTest, AChangeOfTimeZoneCopiesNothing) {
    const ScopedTimeZone zone("UTC0");
    for (int i = 0; i < 5; ++i) {
        write_file(source_ / ("f" + std::to_string(i) + ".txt"), "unchanged");
    }
    ASSERT_TRUE(run_source(source_, "2024-03-01"));
    ScopedTimeZone::set("Asia/Tokyo");
    ASSERT_TRUE(run_source(source_, "2024-03-02"));
    const auto session = last_session();
    EXPECT_EQ(session.files_unchanged, 5);
    EXPECT_EQ(session.files_modified, 0);
}

TEST_F(SourceFoldersTest, AChangeInTheRepeatedHourIsBackedUp) {
    const ScopedTimeZone zone("Europe/Berlin");
    // 2024-10-27 02:30 local time happens twice: at 00:30 UTC (summer time)
    // and at 01:30 UTC (winter time). Same size, same text.
    constexpr std::time_t kFirst = 1'729'989'000;
    write_file(source_ / "log.txt", "first");
    set_modified(source_ / "log.txt", kFirst);
    ASSERT_TRUE(run_source(source_, "2024-10-27"));
    write_file(source_ / "log.txt", "later");
    set_modified(source_ / "log.txt", kFirst + 3600);
    ASSERT_TRUE(run_source(source_, "2024-10-27"));
    EXPECT_EQ(last_session().files_modified, 1);
    EXPECT_EQ(restored_versions(source_, "log.txt"), (std::vector<std::string>{"later", "first"}));
}

// An earlier version put back over the file (as a restore does, with its
// time) and then the later one again: each run compares the file with its
// current version, the one recorded last.
TEST_F(SourceFoldersTest, AFileWhoseTimeWentBackIsComparedWithItsCurrentVersion) {
    const ScopedTimeZone zone("UTC0");
    const fs::path doc = source_ / "doc.txt";
    const auto put = [&](const std::string& bytes, std::time_t modified) {
        write_file(doc, bytes);
        set_modified(doc, modified);
    };
    put("older text", 1'700'000'000);
    ASSERT_TRUE(run_source(source_, "2024-03-01"));
    put("newer text", 1'710'000'000);
    ASSERT_TRUE(run_source(source_, "2024-03-02"));

    put("older text", 1'700'000'000);
    ASSERT_TRUE(run_source(source_, "2024-03-03"));
    EXPECT_EQ(last_session().files_modified, 1);
    // Unchanged since: it used to be copied again at every run, compared
    // with the version of the greatest modification time.
    ASSERT_TRUE(run_source(source_, "2024-03-04"));
    EXPECT_EQ(last_session().files_unchanged, 1);

    // Back to the newer version's size and time: not the current version's,
    // so it is copied. It used to count as unchanged, and the current
    // version restored the older text.
    put("newer text", 1'710'000'000);
    ASSERT_TRUE(run_source(source_, "2024-03-05"));
    EXPECT_EQ(last_session().files_modified, 1);
    BackupDatabase db(catalogue());
    const auto versions = db.get_file_versions_by_path("doc.txt");
    const auto current = std::find_if(versions.begin(), versions.end(),
                                      [](const FileVersion& v) { return v.is_current; });
    ASSERT_NE(current, versions.end());
    EXPECT_EQ(current->md5_hash, md5_of("newer text"));
    EXPECT_EQ(current->session_id, last_session().id);
}

TEST_F(SourceFoldersTest, VersionsOfEarlierBuildsLearnTheirExactTime) {
    ScopedTimeZone zone("UTC0");
    write_file(source_ / "old.txt", "from an earlier build");
    ASSERT_TRUE(run_source(source_, "2024-03-01"));
    {
        // As an earlier build recorded it: the text only.
        sqlite::Connection raw(catalogue(), std::chrono::milliseconds(1000));
        raw.execute("UPDATE file_versions SET modified_ns = NULL");
    }
    // The text still decides, and agrees: the version learns its exact time.
    ASSERT_TRUE(run_source(source_, "2024-03-02"));
    EXPECT_EQ(last_session().files_unchanged, 1);
    {
        BackupDatabase db(catalogue());
        const auto versions = db.get_file_versions_by_path("old.txt");
        ASSERT_EQ(versions.size(), 1u);
        EXPECT_TRUE(versions.front().modified_ns);
    }
    ScopedTimeZone::set("America/New_York");
    ASSERT_TRUE(run_source(source_, "2024-03-03"));
    EXPECT_EQ(last_session().files_unchanged, 1);
}

}  // namespace
}  // namespace kestrova::test
