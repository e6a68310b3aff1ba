// A file manager's "view all versions" request reaching the Recovery tab:
// the file found by the end of its path, its versions shown with the newest
// selected, or the reason why not.

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include "tests/tabs/support/recovery_tab_fixture.h"

namespace kestrova {
namespace {

using test::RecoveryTabTest;

// The lines logged from `first` on.
std::vector<std::string> lines_from(const std::vector<std::string>& lines, std::size_t first) {
    return {lines.begin() + static_cast<long>(first), lines.end()};
}

std::size_t count_starting_with(const std::vector<std::string>& lines, const std::string& start) {
    return static_cast<std::size_t>(
        std::count_if(lines.begin(), lines.end(),
                      [&](const std::string& line) { return line.rfind(start, 0) == 0; }));
}

TEST_F(RecoveryTabTest, ARequestShowsTheFileFoundByTheEndOfItsPath) {
    make_catalogue();
    configure();
    // A link to docs/Sub: the request's path is resolved before the search.
    const std::filesystem::path link = world_.root / "sub-link";
    std::filesystem::create_directory_symlink(docs_ / "Sub", link);
    const auto tab = make_tab();

    struct Case {
        const char* name;
        std::filesystem::path request;
        std::string found;
        std::filesystem::path selected;  // the file item made current
    };
    const Case cases[] = {
        {"file.txt twice, Sub/file.txt once", docs_ / "Sub" / "file.txt", "Sub/file.txt",
         docs_ / "Sub" / "file.txt"},
        {"through a link", link / "file.txt", "Sub/file.txt", docs_ / "Sub" / "file.txt"},
        {"the name alone, wherever the path lies", "/elsewhere/report.docx", "report.docx",
         docs_ / "report.docx"},
        // The text's end, not the name's: xb.txt ends axb.txt.
        {"the end of a name", "/elsewhere/xb.txt", "axb.txt", data_ / "axb.txt"},
        {"several left at the last pass: the first", "/file.txt", "Sub/file.txt",
         docs_ / "Sub" / "file.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tab->file_tree()->setCurrentItem(nullptr);
        tab->open_file_from_context_menu(c.request);

        const FileNode* selected = file_node_of(item_at(*tab, c.selected));
        ASSERT_NE(selected, nullptr);
        EXPECT_EQ(tab->selected_relative_path(), c.found);
        // The label names the file found by its whole path.
        EXPECT_EQ(tab->selected_file_label()->text(),
                  "<b>" + path_to_qstring(c.selected).toHtmlEscaped() + "</b>");
        EXPECT_EQ(tab->current_file_id(), selected->id);
        EXPECT_EQ(tab->versions_table()->currentRow(), 0);
        EXPECT_TRUE(tab->compare_button()->isEnabled());
        EXPECT_EQ(tab->file_tree()->currentItem(), item_at(*tab, c.selected));
    }
    EXPECT_TRUE(dialogs_->requests().empty());

    // Inside a source folder: its exact path there, no search.
    std::size_t first = log_lines().size();
    tab->open_file_from_context_menu(docs_ / "Sub" / "file.txt");
    std::string id = std::to_string(*tab->current_file_id());
    EXPECT_EQ(lines_from(log_lines(), first),
              (std::vector<std::string>{
                  "info|Looking up Sub/file.txt in the source folder " + docs_.string(),
                  "info|Loading versions for matched file ID: " + id,
                  "info|Attempting to select file in tree: Sub/file.txt",
              }));
    // Outside every source folder: the search by the end of the path.
    first = log_lines().size();
    tab->open_file_from_context_menu("/elsewhere/Sub/file.txt");
    id = std::to_string(*tab->current_file_id());
    EXPECT_EQ(lines_from(log_lines(), first),
              (std::vector<std::string>{
                  "info|Searching with pattern: LIKE '%file.txt' OR = 'file.txt'",
                  "info|Search pattern 'file.txt': found 2 matches",
                  "info|  Match: Sub/file.txt",
                  "info|  Match: Other/file.txt",
                  "info|Searching with pattern: LIKE '%Sub/file.txt' OR = 'Sub/file.txt'",
                  "info|Search pattern 'Sub/file.txt': found 1 matches",
                  "info|  Match: Sub/file.txt",
                  "info|Unique match found: Sub/file.txt (ID: " + id + ")",
                  "info|Loading versions for matched file ID: " + id,
                  "info|Attempting to select file in tree: Sub/file.txt",
              }));
}

TEST_F(RecoveryTabTest, ADeletedFileIsShownWithoutItsMarkAndSelectedByItsNode) {
    make_catalogue();
    configure();
    const auto tab = make_tab();
    tab->open_file_from_context_menu(docs_ / "gone.txt");

    EXPECT_EQ(tab->selected_file_label()->text(),
              "<b>" + path_to_qstring(docs_ / "gone.txt") + "</b>");
    EXPECT_EQ(tab->versions_table()->rowCount(), 1);
    EXPECT_TRUE(tab->restore_original_button()->isEnabled());
    // The source folder's own node, found although its text carries the
    // deleted mark.
    EXPECT_EQ(tab->file_tree()->currentItem(), item_at(*tab, docs_ / "gone.txt"));
}

TEST_F(RecoveryTabTest, AFileOfASourceFolderNeverBackedUpIsNotTakenForAnother) {
    make_catalogue();
    configure();
    const auto tab = make_tab();
    // docs never held Other/file.txt; data's file of that path is another.
    tab->open_file_from_context_menu(docs_ / "Other" / "file.txt");
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].title, "File Not in Backup");
    EXPECT_FALSE(tab->current_file_id());
    EXPECT_EQ(tab->versions_table()->rowCount(), 0);
}

TEST_F(RecoveryTabTest, ARequestForAPathOfTwoSourceFoldersShowsTheNamedFolderOnly) {
    make_catalogue();
    configure();
    const auto tab = make_tab();
    for (const auto& folder : {docs_, data_}) {
        SCOPED_TRACE(folder.string());
        tab->open_file_from_context_menu(folder / "shared.txt");
        EXPECT_EQ(tab->versions_table()->rowCount(), 1);
        EXPECT_EQ(tab->file_tree()->currentItem(), item_at(*tab, folder / "shared.txt"));
    }
}

TEST_F(RecoveryTabTest, ARequestForAFileNeverBackedUpSaysSoAfterTheRightNumberOfPasses) {
    make_catalogue();
    configure();
    const auto tab = make_tab();

    struct Case {
        std::filesystem::path request;
        std::size_t passes;
        bool gives_up;
    };
    const Case cases[] = {
        {"/n1/n2/n3/n4/n5/n6/nothing.txt", 6, true},
        {"/n1/n2/nothing.txt", 3, false},
        // "_" is no wildcard: a_b.txt does not find axb.txt.
        {"/n1/a_b.txt", 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request.string());
        dialogs_->reset();
        const std::size_t first = log_lines().size();
        tab->open_file_from_context_menu(c.request);

        const std::vector<std::string> lines = lines_from(log_lines(), first);
        EXPECT_EQ(count_starting_with(lines, "info|Searching with pattern: "), c.passes);
        EXPECT_EQ(count_starting_with(lines, "warning|No matches found after "),
                  c.gives_up ? 1u : 0u);
        if (c.gives_up) {
            EXPECT_EQ(lines.back(), "warning|No matches found after 6 iterations");
        }
        ASSERT_EQ(messages().size(), 1u);
        EXPECT_EQ(messages()[0].kind, MessageKind::warning);
        EXPECT_EQ(messages()[0].title, "File Not in Backup");
        EXPECT_EQ(messages()[0].text,
                  "This file has not been backed up yet:\n\nFile: " + path_to_qstring(c.request) +
                      "\n\nSearched for: " + path_to_qstring(c.request.filename()) +
                      "\n\nMake sure this file has been included in a "
                      "backup.");
        EXPECT_EQ(tab->selected_file_label()->text(), "Select a file to view versions");
        EXPECT_EQ(tab->versions_table()->rowCount(), 0);
    }
}

TEST_F(RecoveryTabTest, ARequestWithoutACatalogueAsksForTheConfiguration) {
    test::configure_settings({}, {});
    const auto tab = make_tab();
    tab->open_file_from_context_menu("/home/someone/report.docx");

    EXPECT_EQ(tab->load_file_tree_calls(), 2) << "tried once more for the request";
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].kind, MessageKind::warning);
    EXPECT_EQ(messages()[0].title, "Configuration Error");
    EXPECT_EQ(messages()[0].text,
              "Database not loaded. Please configure backup directory in Settings.");
}

}  // namespace
}  // namespace kestrova
