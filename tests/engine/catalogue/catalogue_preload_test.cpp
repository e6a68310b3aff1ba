// The run's catalogue preload must answer exactly what the catalogue's own
// queries answer: the source's files as get_all_files lists them, and for
// each the current version of that source folder in the file's version
// list. A path that another source folder holds too is another file: its
// versions never count.

#include "engine/catalogue/catalogue_preload.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/engine/catalogue/database_test_support.h"

namespace kestrova::test {
namespace {

const std::string kSourceA = "/data/a";
const std::string kSourceB = "/data/b";

FileEntry version(std::string path, std::string modified, std::int64_t size) {
    return file_entry(std::move(path), std::move(modified), size);
}

// The current version of each known file that has one, by path.
std::map<std::string, VersionStamp> current_versions(const KnownFiles& files) {
    std::map<std::string, VersionStamp> current;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (const auto version = files.current(i)) {
            current.emplace(std::string(files.path(i)), version->stamp());
        }
    }
    return current;
}

TEST(CataloguePreloadTest, AnswersWhatTheCatalogueQueriesAnswer) {
    const auto path = fresh_catalogue_path();
    {
        BackupDatabase db(path);
        const auto a1 = db.create_backup_session("2024-05-01", "/backup/2024-05-01", kSourceA);
        db.batch_add_files({version("z.txt", "2024-05-01T10:00:00", 1),
                            version("\xc3\xa9t\xc3\xa9.txt", "2024-05-01T10:00:00", 2),
                            version("dir/tie.txt", "2024-05-01T10:00:00", 3),
                            version("shared.txt", "2024-05-01T10:00:00", 4),
                            version("gone.txt", "2024-05-01T10:00:00", 5),
                            version("odd-time.txt", "2024-05-01T10:00:00", 6),
                            version("older-later.txt", "2024-05-03T00:00:00", 7)},
                           a1);
        db.complete_backup_session(a1, {});
        const auto b1 = db.create_backup_session("2024-05-02", "/backup/2024-05-02", kSourceB);
        // A later session of another source records a newer version of a
        // shared path (another file) and a path of its own.
        db.batch_add_files({version("shared.txt", "2024-05-02T09:00:00", 40),
                            version("only-b.txt", "2024-05-02T09:00:00", 8)},
                           b1);
        db.complete_backup_session(b1, {});
        const auto a2 = db.create_backup_session("2024-05-03", "/backup/2024-05-03", kSourceA);
        // Same modification text again: the later recorded version wins.
        db.batch_add_files({version("dir/tie.txt", "2024-05-01T10:00:00", 30),
                            // An older modification recorded later wins too:
                            // it is the current version.
                            version("older-later.txt", "2024-05-02T00:00:00", 70)},
                           a2);
        db.mark_file_as_deleted("gone.txt", a2);
        db.complete_backup_session(a2, {});
    }
    {
        RawConnection raw(path);
        // A modification value that is a number, not text, as a foreign
        // writer might leave it.
        raw.exec(
            "UPDATE file_versions SET modified_date = 20240501 WHERE file_id = "
            "(SELECT id FROM files WHERE relative_path = 'odd-time.txt')");
        // A file row without any version.
        raw.exec(
            "INSERT INTO files (relative_path, filename, directory) VALUES "
            "('no-version.txt', 'no-version.txt', '')");
    }

    BackupDatabase db(path);
    const CataloguePreload preload = db.preload_for_source(kSourceA);
    ASSERT_TRUE(preload.last_successful);
    EXPECT_TRUE(preload.catalogue_has_files);

    // The same files with the same ids, in ascending order of id (the
    // order the versions' pass merges with).
    const auto expected = db.get_all_files(false, kSourceA);
    std::vector<std::pair<std::int64_t, std::string>> expected_files;
    std::vector<std::pair<std::int64_t, std::string>> got_files;
    for (const auto& file : expected) {
        expected_files.emplace_back(file.id, file.relative_path);
    }
    std::sort(expected_files.begin(), expected_files.end());
    for (std::size_t i = 0; i < preload.previous_files.size(); ++i) {
        got_files.emplace_back(preload.previous_files.file_id(i), preload.previous_files.path(i));
    }
    ASSERT_EQ(got_files, expected_files);

    const std::map<std::string, VersionStamp> current_of = current_versions(preload.previous_files);

    for (const auto& file : expected) {
        const auto versions = db.get_file_versions(file.id, kSourceA);
        const auto current = std::find_if(versions.begin(), versions.end(),
                                          [](const FileVersion& v) { return v.is_current; });
        ASSERT_NE(current, versions.end()) << file.relative_path;
        const auto found = current_of.find(file.relative_path);
        ASSERT_NE(found, current_of.end()) << file.relative_path;
        EXPECT_EQ(found->second.version_id, current->id) << file.relative_path;
        EXPECT_EQ(found->second.file_size_bytes, current->file_size_bytes) << file.relative_path;
        EXPECT_EQ(found->second.modified_date, current->modified_date) << file.relative_path;
        // The run's single look-up answers the same current version.
        EXPECT_EQ(db.get_current_versions({file.relative_path}, kSourceA).front(), found->second)
            << file.relative_path;
    }
    EXPECT_EQ(current_of.at("dir/tie.txt").file_size_bytes, 30);
    EXPECT_EQ(current_of.at("older-later.txt").file_size_bytes, 70);
    EXPECT_EQ(current_of.at("shared.txt").file_size_bytes, 4);
    EXPECT_EQ(current_of.at("odd-time.txt").modified_date, "20240501");
    EXPECT_FALSE(current_of.contains("only-b.txt"));
    EXPECT_FALSE(current_of.contains("gone.txt"));
    // A row without a version, and no row at all, have no current version.
    EXPECT_EQ(db.get_current_versions({"no-version.txt", "never-seen.txt", "only-b.txt"}, kSourceA),
              (std::vector<std::optional<VersionStamp>>{std::nullopt, std::nullopt, std::nullopt}));
    EXPECT_EQ(db.get_current_versions({"shared.txt"}, kSourceB).front()->file_size_bytes, 40);
}

TEST(CataloguePreloadTest, FilesWithoutAVersionOfTheSourceGetNoneAndShiftNoOther) {
    // Files of the source whose versions are gone, first, between others
    // and last in file id order: the merge of files and versions must give
    // each other file its own version still.
    const auto path = fresh_catalogue_path();
    {
        BackupDatabase db(path);
        const auto a1 = db.create_backup_session("2024-05-01", "/backup/2024-05-01", kSourceA);
        db.batch_add_files({version("first", "2024-05-01T10:00:00", 1),
                            version("second", "2024-05-01T10:00:00", 2),
                            version("third", "2024-05-01T10:00:00", 3),
                            version("fourth", "2024-05-01T10:00:00", 4),
                            version("fifth", "2024-05-01T10:00:00", 5)},
                           a1);
        db.complete_backup_session(a1, {});
    }
    RawConnection(path).exec(
        "DELETE FROM file_versions WHERE file_id IN (SELECT id FROM files WHERE relative_path "
        "IN ('first', 'third', 'fifth'))");

    BackupDatabase db(path);
    const CataloguePreload preload = db.preload_for_source(kSourceA);
    ASSERT_EQ(preload.previous_files.size(), 5U);
    const auto current_of = current_versions(preload.previous_files);
    EXPECT_EQ(current_of.size(), 2U);
    EXPECT_EQ(current_of.at("second").file_size_bytes, 2);
    EXPECT_EQ(current_of.at("fourth").file_size_bytes, 4);
}

TEST(CataloguePreloadTest, AFirstBackupNeedsNoLookUps) {
    BackupDatabase db(fresh_catalogue_path());
    const CataloguePreload preload = db.preload_for_source(kSourceA);
    EXPECT_FALSE(preload.last_successful);
    EXPECT_FALSE(preload.catalogue_has_files);
    EXPECT_TRUE(preload.previous_files.empty());
}

}  // namespace
}  // namespace kestrova::test
