// A damaged catalogue is refused, never repaired by guessing: a catalogue
// that lost one of its tables, and a missing or empty one beside dated
// backup folders. Nothing in the backup root changes. And a catalogue of an
// earlier build learns which source folder holds each file.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/catalogue/database.h"
#include "engine/catalogue/database_schema.h"
#include "engine/copy/content_digest.h"
#include "tests/engine/catalogue/database_test_support.h"

namespace kestrova::test {
namespace {

namespace fs = std::filesystem;

// Every file below `root` with its content's digest.
std::map<std::string, std::string> checksums_below(const fs::path& root) {
    std::map<std::string, std::string> sums;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) {
            Md5Digest digest;
            const std::string bytes = read_file(entry.path());
            digest.update(bytes.data(), bytes.size());
            sums[entry.path().string()] = digest.hex_digest();
        }
    }
    return sums;
}

// A backup root holding a dated folder with a copy, and its catalogue.
fs::path backup_root_with_a_backup() {
    const fs::path root = make_scratch_dir("root");
    BackupDatabase db(root / kCatalogueFileName);
    write_file(root / "2024-03-01" / "src" / "a.txt", "a copy");
    const auto session =
        db.create_backup_session("2024-03-01", (root / "2024-03-01").string(), "/src");
    db.batch_add_files({file_entry("a.txt")}, session);
    db.complete_backup_session(session, {});
    return root;
}

class LostTable : public ::testing::TestWithParam<const char*> {};

TEST_P(LostTable, TheCatalogueIsRefusedAndNothingChanges) {
    const fs::path root = backup_root_with_a_backup();
    {
        RawConnection raw(root / kCatalogueFileName);
        raw.exec("PRAGMA foreign_keys = OFF");
        raw.exec(std::string("DROP TABLE ") + GetParam());
    }
    const auto before = checksums_below(root);
    try {
        BackupDatabase db(root / kCatalogueFileName);
        FAIL() << "a catalogue without " << GetParam() << " was opened";
    } catch (const CatalogueRefusedError& error) {
        EXPECT_THAT(error.what(), ::testing::HasSubstr((root / kCatalogueFileName).string()));
        EXPECT_THAT(error.what(), ::testing::HasSubstr(GetParam()));
    }
    EXPECT_EQ(checksums_below(root), before);
}

INSTANTIATE_TEST_SUITE_P(Tables, LostTable,
                         ::testing::Values("backup_sessions", "files", "file_versions"));

TEST(CatalogueRefusal, AMissingOrEmptyCatalogueBesideDatedFoldersIsRefused) {
    for (const bool empty_file : {false, true}) {
        const fs::path root = backup_root_with_a_backup();
        fs::remove(root / kCatalogueFileName);
        if (empty_file) {
            write_file(root / kCatalogueFileName, "");
        }
        const auto before = checksums_below(root);
        EXPECT_THROW(BackupDatabase(root / kCatalogueFileName), CatalogueRefusedError);
        EXPECT_EQ(checksums_below(root), before);
        EXPECT_EQ(fs::exists(root / kCatalogueFileName), empty_file);

        // Asked for a new backup set there, it starts one.
        DatabaseOptions options;
        options.allow_new_beside_backups = true;
        BackupDatabase fresh(root / kCatalogueFileName, options);
        EXPECT_TRUE(fresh.get_backup_sessions().empty());
    }
    // A folder without dated folders simply starts a new catalogue.
    const fs::path empty_root = make_scratch_dir("new-root");
    write_file(empty_root / "notes" / "readme.txt", "not a backup");
    BackupDatabase db(empty_root / kCatalogueFileName);
    EXPECT_TRUE(db.get_backup_sessions().empty());
}

TEST(CatalogueUpgrade, FilesOfEarlierBuildsBelongToTheSourceFoldersOfTheirVersions) {
    const fs::path path = fresh_catalogue_path();
    {
        // As an earlier build recorded it: one row for "a.txt" of two source
        // folders, the last recorded version current for both, and deleted
        // by the second one's run.
        RawConnection raw(path);
        for (const auto table : schema::kTables) {
            raw.exec(std::string(table));
        }
        raw.exec(
            "INSERT INTO backup_sessions (id, backup_date, backup_folder, source_directory, "
            "status) VALUES (1, '2024-03-01', '/b/2024-03-01', '/one', 'completed'), "
            "(2, '2024-03-01', '/b/2024-03-01', '/two', 'completed'), "
            "(3, '2024-03-02', '/b/2024-03-02', '/two', 'completed')");
        raw.exec(
            "INSERT INTO files (id, relative_path, filename, directory, first_seen_session_id, "
            "last_seen_session_id, is_deleted, deleted_session_id) VALUES "
            "(1, 'a.txt', 'a.txt', '', 1, 2, 1, 3), (2, 'b.txt', 'b.txt', '', 1, 1, 0, NULL)");
        raw.exec(
            "INSERT INTO file_versions (id, file_id, session_id, backup_folder, file_size_bytes, "
            "modified_date, is_current) VALUES "
            "(1, 1, 1, '/b/2024-03-01/one', 1, '2024-03-01T10:00:00', 0), "
            "(2, 1, 2, '/b/2024-03-01/two', 2, '2024-03-01T09:00:00', 1), "
            "(3, 2, 1, '/b/2024-03-01/one', 3, '2024-03-01T10:00:00', 1)");
    }
    BackupDatabase db(path);
    EXPECT_EQ(db.get_source_directories_of("a.txt"), (std::vector<std::string>{"/one", "/two"}));
    const auto current = [&](const std::string& source) {
        std::vector<bool> flags;
        for (const auto& version : db.get_file_versions(1, source)) {
            flags.push_back(version.is_current);
        }
        return flags;
    };
    EXPECT_EQ(current("/one"), std::vector<bool>{true});
    EXPECT_EQ(current("/two"), std::vector<bool>{true});
    EXPECT_EQ(db.get_all_files(false, "/one").size(), 2u);
    EXPECT_TRUE(db.get_all_files(false, "/two").empty());  // deleted by /two's run
    EXPECT_EQ(db.get_all_files(true, "/two").size(), 1u);
}

}  // namespace
}  // namespace kestrova::test
