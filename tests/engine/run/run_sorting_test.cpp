// How a run sorts each scanned file against what its source folder knew:
// new, modified, unchanged or deleted. Each path is matched by its exact
// bytes, whatever they are, and only with the versions of its own source
// folder; the deleted files are flagged in byte order of their paths.

#include <gmock/gmock.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/path_text.h"
#include "tests/engine/run/run_test_fixture.h"

namespace kestrova::test {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAreArray;

using Files = std::vector<std::pair<std::string, std::string>>;  // path, contents

struct SortingCase {
    const char* name;
    Files before;                      // the source at the first run
    std::vector<std::string> removed;  // files or folders removed before the second run
    Files written;                     // then written (new, or rewritten with another size)
    std::vector<std::string> new_files;
    std::vector<std::string> modified;
    std::vector<std::string> unchanged;
    std::vector<std::string> deleted;  // in the order they are flagged
};

// How the second run sorted the files: the counts it logged, the files it
// flagged deleted in their order, and what the catalogue holds of each path.
class RunSortingTest : public RunTest {
protected:
    static void write_all(const fs::path& source, const Files& files) {
        for (const auto& [path, contents] : files) {
            write_file(source / platform::path_from_utf8(path), contents);
        }
    }

    static std::vector<std::string> flagged_deleted(const std::vector<std::string>& lines) {
        const std::string prefix = "Marked as deleted: ";
        std::vector<std::string> paths;
        for (const auto& line : lines) {
            if (line.starts_with(prefix)) {
                paths.push_back(line.substr(prefix.size()));
            }
        }
        return paths;
    }

    // The dates of the versions of `path` backed up from `source`.
    std::vector<std::string> version_dates(BackupEngine& engine, const fs::path& source,
                                           const std::string& path) {
        std::vector<std::string> dates;
        const auto file = engine.db().get_file_by_path(path);
        if (!file) {
            return dates;
        }
        for (const auto& version : engine.db().get_file_versions(
                 file->id, platform::path_to_utf8(platform::resolved_absolute(source)))) {
            dates.push_back(version.backup_date);
        }
        std::sort(dates.begin(), dates.end());
        return dates;
    }
};

TEST_F(RunSortingTest, EachFileIsSortedByItsExactPath) {
    const std::string e_acute = "\xc3\xa9";  // UTF-8
    const std::vector<SortingCase> cases = {
        {"bytes that are not UTF-8, deleted in byte order (not signed char order)",
         {{"a.txt", "a"},
          {"z.txt", "z"},
          {"\xff.bin", "ff"},
          {"\x80z/x", "80"},
          {e_acute + ".txt", "e"},
          {"\xfe\xfe", "fe"}},
         {"z.txt", "\xff.bin", "\x80z", e_acute + ".txt"},
         {{"\xfe\xfe", "grown"}, {"\x81new", "new"}},
         {"\x81new"},
         {"\xfe\xfe"},
         {"a.txt"},
         {"z.txt", "\x80z/x", e_acute + ".txt", "\xff.bin"}},
        {"names differing only in case are other files",
         {{"Report.txt", "r"}, {"notes/a.txt", "a"}, {"same.txt", "s"}},
         {"Report.txt", "notes"},
         {{"report.txt", "r"}, {"Notes/a.txt", "a"}},
         {"Notes/a.txt", "report.txt"},
         {},
         {"same.txt"},
         {"Report.txt", "notes/a.txt"}},
        {"a file that became a folder, and a folder that became a file",
         {{"data", "file"}, {"x/y", "y"}, {"keep", "k"}},
         {"data", "x"},
         {{"data/inner.txt", "inner"}, {"x", "now a file"}},
         {"data/inner.txt", "x"},
         {},
         {"keep"},
         {"data", "x/y"}},
        {"neighbouring names that sort between a folder and its files",
         {{"a/x", "1"}, {"a-b/x", "2"}, {"a.b/x", "3"}, {"ab", "4"}, {"a/b/c", "5"}},
         {},
         {{"a-b/x", "22"}},
         {},
         {"a-b/x"},
         {"a/x", "a.b/x", "ab", "a/b/c"},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path source = make_scratch_dir("sorting-source");
        root_ = make_scratch_dir("sorting-root");
        write_all(source, c.before);
        auto engine = make_engine(source);
        ASSERT_TRUE(engine->run_backup("2024-03-01"));
        texts();
        for (const auto& path : c.removed) {
            fs::remove_all(source / platform::path_from_utf8(path));
        }
        write_all(source, c.written);
        ASSERT_TRUE(engine->run_backup("2024-03-02"));

        const auto lines = texts();
        EXPECT_THAT(flagged_deleted(lines), ElementsAreArray(c.deleted));
        const auto has_line = [&](const std::string& line) {
            return std::find(lines.begin(), lines.end(), line) != lines.end();
        };
        EXPECT_TRUE(has_line("New files: " + std::to_string(c.new_files.size())));
        EXPECT_TRUE(has_line("Modified files: " + std::to_string(c.modified.size())));
        EXPECT_TRUE(has_line("Unchanged files: " + std::to_string(c.unchanged.size())));
        for (const auto& path : c.new_files) {
            EXPECT_EQ(version_dates(*engine, source, path), std::vector<std::string>{"2024-03-02"})
                << path;
        }
        for (const auto& path : c.modified) {
            EXPECT_EQ(version_dates(*engine, source, path),
                      (std::vector<std::string>{"2024-03-01", "2024-03-02"}))
                << path;
        }
        for (const auto& path : c.unchanged) {
            EXPECT_EQ(version_dates(*engine, source, path), std::vector<std::string>{"2024-03-01"})
                << path;
        }
        for (const auto& path : c.deleted) {
            const auto file = engine->db().get_file_by_path(path);
            ASSERT_TRUE(file) << path;
            EXPECT_TRUE(file->is_deleted) << path;
        }
        engine->close();
    }
}

// A source folder inside another is a source of its own: its files are new
// to it even where the outer folder's version of the same relative path has
// the same size and time, and its runs never touch the outer folder's files.
TEST_F(RunSortingTest, ANestedSourceFolderComparesOnlyWithItsOwnVersions) {
    write_file(source_ / "f", "same");
    write_file(source_ / "sub" / "f", "same");
    const std::time_t moment = 1'709'280'000;
    set_modified(source_ / "f", moment);
    set_modified(source_ / "sub" / "f", moment);
    // One engine per run, as the backup worker does it.
    const auto run_of = [&](const fs::path& source, const std::string& date) {
        auto engine = make_engine(source);
        EXPECT_TRUE(engine->run_backup(date));
        engine->close();
        return texts();
    };
    run_of(source_, "2024-03-01");

    auto lines = run_of(source_ / "sub", "2024-03-01");
    EXPECT_THAT(lines, ::testing::Contains("New files: 1"));
    EXPECT_THAT(lines, ::testing::Contains("Unchanged files: 0"));

    fs::remove(source_ / "sub" / "f");
    lines = run_of(source_ / "sub", "2024-03-02");
    EXPECT_THAT(flagged_deleted(lines), ElementsAreArray({"f"}));

    // The outer folder's own "f" and "sub/f" were never its inner folder's.
    lines = run_of(source_, "2024-03-02");
    EXPECT_THAT(lines, ::testing::Contains("Unchanged files: 1"));
    EXPECT_THAT(flagged_deleted(lines), ElementsAreArray({"sub/f"}));
    auto outer = make_engine(source_);
    EXPECT_EQ(version_dates(*outer, source_, "f"), std::vector<std::string>{"2024-03-01"});
    outer->close();
}

}  // namespace
}  // namespace kestrova::test
