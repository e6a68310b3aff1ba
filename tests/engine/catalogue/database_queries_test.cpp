// The read side used by the views: directory tree, statistics, session
// history, configuration entries, and the size formatting.

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/catalogue/database.h"
#include "engine/catalogue/directory_tree.h"
#include "engine/catalogue/format_bytes.h"
#include "tests/engine/catalogue/database_test_support.h"

namespace kestrova {
namespace {

using test::file_entry;
using test::fresh_catalogue_path;
using test::RawConnection;

// Fills a catalogue through BackupDatabase's writing calls and checks what its query calls give
// back; format_bytes and the directory tree helpers are also tested alone, without a database. In
// the fixture, record() opens a session for a source folder and adds the entries to it, and that
// folder later decides where a relative path stands in the tree. Sessions opened by record() are
// never completed, so the statistics test makes its own. Where the public calls can't set or show
// something, such as a chosen creation time or a stored value type, a RawConnection on the same
// path_ works on the tables directly.
TEST(FormatBytes, TwoDecimalsInStepsOf1024) {
    // A double, so that products up to 1024^6 can't overflow an integer type; as powers of two
    // they are also held exactly.
    const double kib = 1024.0;
    // The unit is settled before rounding: 1'048'575 / 1024 is 1023.999, which prints as 1024.00
    // KB and not as 1.00 MB. PB is the last unit, so 1024^6 stays at 1024.00 PB.
    const std::vector<std::pair<double, std::string>> cases = {
        {0, "0.00 B"},
        {1023, "1023.00 B"},
        {1024, "1.00 KB"},
        {1536, "1.50 KB"},
        {1'048'575, "1024.00 KB"},
        {1'048'576, "1.00 MB"},
        {5 * kib * kib * kib, "5.00 GB"},
        {3.5 * kib * kib * kib * kib, "3.50 TB"},
        {kib * kib * kib * kib * kib, "1.00 PB"},
        {kib * kib * kib * kib * kib * kib, "1024.00 PB"},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(format_bytes(bytes), text) << bytes;
    }
    // In PB this value still has about 285 digits before the point, far more than a small fixed
    // buffer would hold. Only some text is asked for, not its wording.
    EXPECT_FALSE(format_bytes(1e300).empty());
}

class CatalogueViews : public ::testing::Test {
protected:
    // Must stay declared before database_, which is constructed from it; members are initialised
    // in declaration order.
    std::filesystem::path path_ = fresh_catalogue_path("views");
    BackupDatabase database_{path_};

    // Leaves the session open, neither completed nor failed. The tree and the suffix search have
    // to find its files all the same.
    std::int64_t record(const std::string& source, const std::vector<FileEntry>& entries) {
        const auto session = database_.create_backup_session("2024-05-01", "/b", source);
        database_.batch_add_files_incremental(entries, session);
        return session;
    }
};

TEST_F(CatalogueViews, DirectoryTreeNestsFilesUnderTheirFullPaths) {
    // An empty catalogue gives an empty map, not a bare "/" node, so a caller has to check before
    // using at("/").
    EXPECT_TRUE(database_.get_directory_tree().empty());

    record("/data/docs", {file_entry("a.txt"), file_entry("sub/b.txt"), file_entry("gone.txt")});
    record("/photos", {file_entry("p.jpg")});
    // The session tells mark_file_as_deleted which source folder lost the file, so this one must
    // name /data/docs for gone.txt to be marked there.
    const auto done = database_.create_backup_session("2024-05-02", "/b", "/data/docs");
    database_.mark_file_as_deleted("gone.txt", done);

    const auto tree = database_.get_directory_tree();
    // Both source folders share the anchor "/", so two sources still give one top entry.
    ASSERT_EQ(tree.size(), 1u);
    const auto& root = tree.at("/");
    EXPECT_FALSE(root.is_file());
    const auto& docs = root.children.at("data").children.at("docs");
    ASSERT_EQ(docs.children.size(), 2u);  // the deleted file is left out
    const auto& a = docs.children.at("a.txt");
    // An assertion that ends the test, because the lines below dereference file, which a folder
    // node doesn't have.
    ASSERT_TRUE(a.is_file());
    EXPECT_TRUE(a.file->is_file);
    EXPECT_EQ(a.file->id, database_.get_file_by_path("a.txt")->id);
    // Still relative to the source folder, although the node hangs at /data/docs/a.txt.
    EXPECT_EQ(a.file->relative_path, "a.txt");
    EXPECT_EQ(a.file->source_directory, "/data/docs");
    EXPECT_FALSE(a.file->is_deleted);
    EXPECT_EQ(docs.children.at("sub").children.at("b.txt").file->relative_path, "sub/b.txt");
    EXPECT_TRUE(root.children.at("photos").children.at("p.jpg").is_file());

    const auto with_deleted = database_.get_directory_tree(true);
    const auto& gone =
        with_deleted.at("/").children.at("data").children.at("docs").children.at("gone.txt");
    ASSERT_TRUE(gone.is_file());
    EXPECT_TRUE(gone.file->is_deleted);
}

// The catalogue keeps one row per relative path, so both nodes carry the same id and only
// source_directory tells them apart.
TEST_F(CatalogueViews, SharedRelativePathStandsUnderEachSourceWithOneId) {
    record("/A", {file_entry("same.txt")});
    record("/B", {file_entry("same.txt")});
    const auto tree = database_.get_directory_tree();
    const auto& top = tree.at("/").children;
    const auto& under_a = top.at("A").children.at("same.txt");
    const auto& under_b = top.at("B").children.at("same.txt");
    ASSERT_TRUE(under_a.is_file() && under_b.is_file());
    EXPECT_EQ(under_a.file->id, under_b.file->id);
    EXPECT_EQ(under_a.file->source_directory, "/A");
    EXPECT_EQ(under_b.file->source_directory, "/B");
}

// The suffix is compared as text without regard to letter case and need not start at a path
// component: file.txt also finds a/myfile.txt.
TEST_F(CatalogueViews, SuffixSearchTakesEveryCharacterLiterally) {
    // Some names are bait. As wildcards, "_" in a_b.txt would match docs/axb.txt, and "%" in
    // 5%off.txt would cover the "0%" of docs/50%off.txt.
    record("/data",
           {file_entry("Sub/file.txt"), file_entry("Other/file.txt"), file_entry("docs/axb.txt"),
            file_entry("docs/50%off.txt"), file_entry("docs/a!b.txt"), file_entry("x/REPORT.TXT"),
            file_entry("a/myfile.txt")});
    const auto later = database_.create_backup_session("2024-05-02", "/b", "/data");
    database_.mark_file_as_deleted("x/REPORT.TXT", later);

    struct Case {
        std::string suffix;
        std::vector<std::string> expected;  // in id order
    };
    // Ids follow the order of the batch above, so Sub/file.txt comes before Other/file.txt, which
    // sorting by path would turn round.
    const Case cases[] = {
        {"file.txt", {"Sub/file.txt", "Other/file.txt", "a/myfile.txt"}},
        {"Sub/file.txt", {"Sub/file.txt"}},
        {"sub/FILE.txt", {"Sub/file.txt"}},
        // "_" and "%" are no wildcards, nor is the escape character.
        {"a_b.txt", {}},
        {"5%off.txt", {}},
        {"%off.txt", {"docs/50%off.txt"}},
        {"50%off.txt", {"docs/50%off.txt"}},
        {"a!b.txt", {"docs/a!b.txt"}},
        {"!b.txt", {"docs/a!b.txt"}},
        // A deleted file is found like any other; equality alone matches.
        {"report.txt", {"x/REPORT.TXT"}},
        {"x/report.txt", {"x/REPORT.TXT"}},
        {"nothing.txt", {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> found;
        for (const auto& match : database_.find_files_by_path_suffix(c.suffix)) {
            found.push_back(match.relative_path);
            // The id must agree with the exact look-up, so that a match can be handed on to the
            // calls that take a file id.
            EXPECT_EQ(database_.get_file_by_path(match.relative_path)->id, match.id);
        }
        EXPECT_EQ(found, c.expected) << c.suffix;
    }
}

TEST_F(CatalogueViews, VersionSourceDirectoryIsThatOfItsSession) {
    record("/data/docs", {file_entry("a.txt")});
    record("/other", {file_entry("a.txt")});
    const auto versions = database_.get_file_versions(database_.get_file_by_path("a.txt")->id);
    ASSERT_EQ(versions.size(), 2u);
    std::vector<std::string> sources;
    for (const auto& version : versions) {
        // A missing source becomes "?", which shows up as a mismatch in the comparison instead of
        // ending the test with an exception.
        sources.push_back(database_.get_version_source_directory(version.id).value_or("?"));
    }
    // Both versions come from identical entries, so their order by modification time settles
    // nothing; sorting takes it out of the comparison.
    std::sort(sources.begin(), sources.end());
    EXPECT_EQ(sources, (std::vector<std::string>{"/data/docs", "/other"}));
    EXPECT_EQ(database_.get_version_source_directory(9999), std::nullopt);
}

TEST(DirectoryTreeClash, FolderWinsOverFileWhateverTheOrder) {
    // A deleted file x and the live file x/y.txt both lay claim to /src/x, one as a file and the
    // other as a folder.
    const FileNode was_file{1, true, true, "x", "/src"};
    const FileNode now_folder{2, true, false, "x/y.txt", "/src"};
    // Nested source folders: the same full path reached from two rows.
    const FileNode low{3, true, false, "inner/z.txt", "/src"};
    const FileNode high{4, true, false, "z.txt", "/src/inner"};

    // The second list swaps each pair, so a rule of "last one added wins" would fail in one of the
    // two orders.
    const std::vector<std::vector<FileNode>> orders = {{was_file, now_folder, low, high},
                                                       {now_folder, was_file, high, low}};
    for (const auto& order : orders) {
        DirectoryTree tree;
        for (const auto& node : order) {
            add_to_directory_tree(tree, node);
        }
        const auto& src = tree.at("/").children.at("src");
        const auto& x = src.children.at("x");
        EXPECT_FALSE(x.is_file());
        ASSERT_TRUE(x.children.at("y.txt").is_file());
        EXPECT_EQ(x.children.at("y.txt").file->id, 2);
        // Both rows lead to /src/inner/z.txt, where a single node can stand. Id 4 is expected in
        // either order.
        EXPECT_EQ(src.children.at("inner").children.at("z.txt").file->id, 4);
    }
}

TEST(DirectoryTreePaths, ComponentsStartWithTheAnchor) {
    EXPECT_EQ(full_path_components("/home/u/Docs", "sub/a.txt"),
              (std::vector<std::string>{"/", "home", "u", "Docs", "sub", "a.txt"}));
    // A source folder that is only the anchor must not leave an empty component between "/" and
    // the file name.
    EXPECT_EQ(full_path_components("/", "a.txt"), (std::vector<std::string>{"/", "a.txt"}));
    // The trailing slash and the "./" both vanish; otherwise one folder could appear as two
    // different nodes.
    EXPECT_EQ(full_path_components("/data/", "./a.txt"),
              (std::vector<std::string>{"/", "data", "a.txt"}));
#ifdef _WIN32
    // On Windows the anchor is the drive together with its backslash, kept as one component.
    EXPECT_EQ(full_path_components("C:\\Data\\Docs", "sub\\a.txt"),
              (std::vector<std::string>{"C:\\", "Data", "Docs", "sub", "a.txt"}));
#endif
}

TEST_F(CatalogueViews, StatisticsCountOnlyCompletedSessions) {
    // With no rows to add up, the sums must read as 0 and the date as absent, not as an empty
    // string.
    const auto empty = database_.get_backup_statistics();
    EXPECT_EQ(empty.total_files, 0);
    EXPECT_EQ(empty.deleted_files, 0);
    EXPECT_EQ(empty.total_backups, 0);
    EXPECT_EQ(empty.current_storage_bytes, 0);
    EXPECT_EQ(empty.total_storage_bytes, 0);
    EXPECT_FALSE(empty.last_backup_date.has_value());

    const auto first = database_.create_backup_session("2024-05-01", "/b", "/src");
    database_.batch_add_files_incremental(
        {file_entry("a.txt", "2024-05-01T10:00:00", 100), file_entry("b.txt", "t", 10)}, first);
    database_.complete_backup_session(first, {});
    const auto second = database_.create_backup_session("2024-05-02", "/b", "/src");
    database_.batch_add_files_incremental({file_entry("a.txt", "2024-05-02T10:00:00", 300)},
                                          second);
    database_.mark_file_as_deleted("b.txt", second);
    database_.complete_backup_session(second, {});
    // This session and the interrupted one carry later dates. Counting either would raise
    // total_backups above 2 and move last_backup_date past 2024-05-02.
    database_.fail_backup_session(database_.create_backup_session("2024-05-03", "/b", "/src"),
                                  "boom");
    database_.mark_session_as_interrupted(
        database_.create_backup_session("2024-05-04", "/b", "/src"));

    const auto stats = database_.get_backup_statistics();
    EXPECT_EQ(stats.total_files, 1);
    // This is b.txt, which is left out of total_files but whose 10 bytes still belong to the
    // current storage.
    EXPECT_EQ(stats.deleted_files, 1);
    EXPECT_EQ(stats.total_backups, 2);
    EXPECT_EQ(stats.current_storage_bytes, 310);  // a.txt's newest and b.txt's only version
    // 100 + 10 + 300: here the superseded first version of a.txt counts too.
    EXPECT_EQ(stats.total_storage_bytes, 410);
    EXPECT_EQ(stats.last_backup_date, "2024-05-02");
}

TEST_F(CatalogueViews, SessionHistoryIsNewestFirstAndLimited) {
    // Rows are inserted directly because create_backup_session takes no creation time.
    RawConnection raw(path_);
    // 7 and 25 have no common factor, so d takes each value from 1 to 25 once: 8, 15, 22, 4 and so
    // on.
    for (int day = 1; day <= 25; ++day) {
        // Distinct creation times, inserted out of order.
        const int d = (day * 7) % 25 + 1;
        // The day is padded to two digits because the times are text: "2024-05-9" would sort after
        // "2024-05-10".
        raw.exec(
            "INSERT INTO backup_sessions (backup_date, backup_folder, source_directory, "
            "created_at) VALUES ('d" +
            std::to_string(d) +
            "', '/b', '/s', "
            "'2024-05-" +
            (d < 10 ? "0" : "") + std::to_string(d) + " 12:00:00')");
    }
    const auto sessions = database_.get_backup_sessions(20);
    ASSERT_EQ(sessions.size(), 20u);
    for (std::size_t i = 0; i < sessions.size(); ++i) {
        // Runs from d25 down to d6. Ordering by backup_date would fail here, since as text "d9"
        // comes before "d25" in a descending sort.
        EXPECT_EQ(sessions[i].backup_date, "d" + std::to_string(25 - i));
    }
    EXPECT_EQ(database_.get_backup_sessions().size(), 25u);
}

TEST_F(CatalogueViews, ConfigurationEntriesConvertByTheirType) {
    database_.set_config("name", "Kestrova");
    // Values go in as text and are converted on reading, where blanks around a number are allowed.
    database_.set_config("count", " -42 ", "int");
    database_.set_config("plus", "+7", "int");
    database_.set_config("yes", "Yes", "bool");
    database_.set_config("one", "1", "bool");
    // Not among the accepted words for true, and read as false without an error, unlike a
    // malformed int.
    database_.set_config("on", "on", "bool");
    database_.set_config("doc", R"({"a": [1, 2], "b": null})", "json");
    // A type without a conversion of its own gives the stored text back unchanged.
    database_.set_config("other", "12", "float");

    EXPECT_EQ(database_.get_config("name"), "Kestrova");
    EXPECT_EQ(database_.get_config("count"), -42);
    EXPECT_EQ(database_.get_config("plus"), 7);
    EXPECT_EQ(database_.get_config("yes"), true);
    EXPECT_EQ(database_.get_config("one"), true);
    EXPECT_EQ(database_.get_config("on"), false);
    EXPECT_EQ(database_.get_config("doc"), nlohmann::json::parse(R"({"a": [1, 2], "b": null})"));
    EXPECT_EQ(database_.get_config("other"), "12");
    EXPECT_TRUE(database_.get_config("missing").is_null());
    EXPECT_EQ(database_.get_config("missing", 5), 5);

    // Storing a malformed value succeeds; the error comes only when it is read. For 12abc the
    // leading digits must not pass as 12.
    database_.set_config("bad_int", "12abc", "int");
    database_.set_config("empty_int", "", "int");
    database_.set_config("bad_json", "{nope", "json");
    EXPECT_THROW(database_.get_config("bad_int"), ConfigValueError);
    EXPECT_THROW(database_.get_config("empty_int"), ConfigValueError);
    EXPECT_THROW(database_.get_config("bad_json"), ConfigValueError);
}

TEST_F(CatalogueViews, SetConfigReplacesTheWholeEntry) {
    database_.set_config("key", "1", "int", "first description");
    // Leaving out the type and description resets them to "string" and NULL instead of keeping the
    // earlier ones.
    database_.set_config("key", "text");
    EXPECT_EQ(database_.get_config("key"), "text");
    RawConnection raw(path_);
    // Joins three columns into one string to compare. The coalesce is needed because in SQL
    // joining a NULL makes the whole result NULL.
    EXPECT_EQ(raw.column("SELECT value_type || '|' || coalesce(description, '<none>') || '|' || "
                         "(updated_at IS NOT NULL) FROM configuration WHERE key = 'key'"),
              std::vector<std::string>{"string|<none>|1"});
}

}  // namespace
}  // namespace kestrova
