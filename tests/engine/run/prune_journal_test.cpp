// The prune journal: what it holds, what it refuses to name, and how it is
// written and removed.

#include "engine/run/prune_journal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/path_text.h"
#include "tests/support/test_environment.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;

TEST(PruneJournal, KeepsAnyFileNameAndNamesOnlyFilesBelowDatedFolders) {
    const std::vector<fs::path> copies = {
        "2024-03-01/srv/data/a.txt",
        platform::path_from_utf8("2024-03-01/srv/caf\xe9 100%\nname"),
        "2024-03-02/.kestrova-versions/session-4/srv/data/b",
    };
    const auto parsed = parse_prune_journal(format_prune_journal(copies));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->copies, copies);
    EXPECT_TRUE(parsed->complete);
    EXPECT_EQ(parsed->entries_refused, 0u);

    // Outside input: nothing but a file below a dated folder counts.
    const std::string refused =
        "Kestrova prune journal\n"
        "copy=kestrova.db\n"
        "copy=2024-03-01\n"
        "copy=/etc/passwd\n"
        "copy=2024-03-01/../kestrova.db\n"
        "copy=2024-03-01/./a\n"
        "copy=notadate/a\n"
        "copy=2024-03-01/a%2\n"
        "copy 2024-03-01/a\n"
        "copy=2024-03-01/kept\n";
    const auto damaged = parse_prune_journal(refused);
    ASSERT_TRUE(damaged);
    EXPECT_EQ(damaged->copies, std::vector<fs::path>{"2024-03-01/kept"});
    EXPECT_EQ(damaged->entries_refused, 8u);
    EXPECT_FALSE(damaged->complete);

    EXPECT_FALSE(parse_prune_journal("").has_value());
    EXPECT_FALSE(parse_prune_journal("copy=2024-03-01/a\nend\n").has_value());
}

TEST(PruneJournal, IsWrittenWholeAndPrivateAndRemovedWithItsLeftovers) {
    const fs::path root = test::make_scratch_dir("journal-root");
    EXPECT_FALSE(read_prune_journal(root).present);

    // A temporary journal of a prune killed before it put its journal in
    // place, and a file that merely looks alike.
    test::write_file(root / ".kestrova.prune-journal.kvtmp-a1B2c3", "Kestrova prune journal\n");
    test::write_file(root / ".kestrova.prune-journal.kvtmp-toolong", "other");
    write_prune_journal(root, {"2024-03-01/a", "2024-03-01/b"});

    const PruneJournalState state = read_prune_journal(root);
    ASSERT_TRUE(state.present);
    ASSERT_TRUE(state.journal);
    EXPECT_EQ(state.journal->copies,
              (std::vector<fs::path>{root / "2024-03-01/a", root / "2024-03-01/b"}));
    struct stat info {};
    ASSERT_EQ(::stat(prune_journal_path(root).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    std::error_code error;
    ASSERT_TRUE(remove_prune_journal(root, error)) << error.message();
    EXPECT_FALSE(fs::exists(prune_journal_path(root)));
    EXPECT_FALSE(fs::exists(root / ".kestrova.prune-journal.kvtmp-a1B2c3"));
    EXPECT_TRUE(fs::exists(root / ".kestrova.prune-journal.kvtmp-toolong"));
}

TEST(PruneJournal, TellsAJournalItCannotReadFromNone) {
    const fs::path root = test::make_scratch_dir("journal-root");
    test::write_file(prune_journal_path(root), "not a journal\n");
    PruneJournalState state = read_prune_journal(root);
    EXPECT_TRUE(state.present);
    EXPECT_FALSE(state.journal);
    EXPECT_EQ(state.error, "it is not a prune journal");

    fs::remove(prune_journal_path(root));
    fs::create_directory(prune_journal_path(root));
    state = read_prune_journal(root);
    EXPECT_TRUE(state.present);
    EXPECT_FALSE(state.journal);
    EXPECT_FALSE(state.error.empty());
}

}  // namespace
}  // namespace kestrova
