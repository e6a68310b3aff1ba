// What retention reads of the catalogue, and the removal of versions in one
// transaction.

#include <gmock/gmock.h>

#include <map>
#include <stdexcept>
#include <string>

#include "engine/catalogue/database.h"
#include "tests/engine/catalogue/database_test_support.h"

namespace kestrova {
namespace {

using test::file_entry;
using test::fresh_catalogue_path;
using test::RawConnection;
using ::testing::ElementsAre;

class CatalogueRetention : public ::testing::Test {
protected:
    std::filesystem::path path_ = fresh_catalogue_path("retention");
    BackupDatabase database_{path_};

    std::int64_t record(const std::string& source, const std::string& relative_path,
                        const std::string& modified) {
        const std::int64_t session =
            database_.create_backup_session("2024-05-01", "/backup/2024-05-01", source);
        database_.batch_add_files({file_entry(relative_path, modified)}, session);
        database_.complete_backup_session(session, {});
        return session;
    }

    // "path source: newest|current|deleted" of every version, in the order
    // they are visited.
    std::vector<std::string> facts() {
        std::vector<std::string> seen;
        database_.visit_versions_for_retention([&](const RetentionCandidate& version) {
            seen.push_back(
                version.relative_path + " " + version.source_directory + ":" +
                (version.is_newest ? " newest" : "") + (version.is_current ? " current" : "") +
                (version.file_deleted ? " deleted" : "") + (version.deleted_at ? " at" : ""));
        });
        return seen;
    }
};

TEST_F(CatalogueRetention, TellsEachVersionWhereItStandsInItsOwnSourceFolder) {
    record("/a", "f.txt", "2024-05-01T10:00:00");
    record("/b", "f.txt", "2024-05-03T10:00:00");
    // Given back an older modification time: the newest by the catalogue's
    // order and the last recorded are two versions.
    record("/a", "f.txt", "2024-04-01T10:00:00");
    record("/a", "g.txt", "2024-05-01T10:00:00");
    record("/a", "g.txt", "2024-05-02T10:00:00");
    const std::int64_t deleting = record("/a", "other.txt", "2024-05-02T10:00:00");
    database_.mark_file_as_deleted("g.txt", deleting);

    EXPECT_THAT(facts(),
                ElementsAre("f.txt /a: newest", "f.txt /a: current", "f.txt /b: newest current",
                            "g.txt /a: deleted at", "g.txt /a: newest current deleted at",
                            "other.txt /a: newest current"));
}

TEST_F(CatalogueRetention, RemovesVersionsAndWhatTheyLeaveEmptyInOneTransaction) {
    record("/a", "f.txt", "2024-05-01T10:00:00");
    record("/b", "f.txt", "2024-05-01T10:00:00");
    record("/a", "g.txt", "2024-05-01T10:00:00");
    record("/a", "g.txt", "2024-05-02T10:00:00");
    RawConnection raw(path_);
    const auto ids = [&] { return raw.column("SELECT id FROM file_versions ORDER BY id"); };
    ASSERT_THAT(ids(), ElementsAre("1", "2", "3", "4"));

    // A failure before the commit (the journal could not be written)
    // removes nothing.
    EXPECT_THROW(database_.remove_versions({1, 3}, [] { throw std::runtime_error("no journal"); }),
                 std::runtime_error);
    EXPECT_THAT(ids(), ElementsAre("1", "2", "3", "4"));

    int seen_by_others_inside = -1;
    database_.remove_versions({1, 3, 4}, [&] {
        seen_by_others_inside = static_cast<int>(raw.number("SELECT COUNT(*) FROM file_versions"));
    });
    EXPECT_EQ(seen_by_others_inside, 4);  // not committed yet
    EXPECT_THAT(ids(), ElementsAre("2"));
    // f.txt stays for /b only; g.txt has no version left anywhere.
    EXPECT_THAT(raw.column("SELECT f.relative_path || ' ' || sf.source_directory FROM files f "
                           "JOIN source_files sf ON sf.file_id = f.id"),
                ElementsAre("f.txt /b"));
    EXPECT_THAT(raw.column("SELECT relative_path FROM files"), ElementsAre("f.txt"));
    EXPECT_EQ(raw.number("SELECT COUNT(*) FROM backup_sessions"), 4);
}

}  // namespace
}  // namespace kestrova
