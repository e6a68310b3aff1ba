// The size estimate: the file rule, the worker's walk checked against an
// independent sum by find(1), and the page's calculation over the
// included folders.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTreeWidget>
#include <fstream>

#include "tests/wizard/support/wizard_fixture.h"
#include "wizard/exclusions_page.h"
#include "wizard/folder_size_worker.h"

namespace kestrova {
namespace {

using test::child_named;
using test::make_folders;
using test::text_of;

constexpr std::int64_t kMegabyte = 1048576;

// A file of `size` bytes that takes no room on the disk.
void make_sparse_file(const std::filesystem::path& file, std::int64_t size) {
    std::filesystem::create_directories(file.parent_path());
    { std::ofstream(file, std::ios::binary); }
    std::filesystem::resize_file(file, static_cast<std::uintmax_t>(size));
}

TEST(FileSizeRule, PatternsAndLimitAsTheEstimateAppliesThem) {
    struct Case {
        const char* name;
        QStringList patterns;
        std::optional<int> limit_mb;
        const char* file;
        std::optional<std::int64_t> size;
        bool excluded;
    };
    const Case cases[] = {
        {"extension", {"*.mp4"}, {}, "film.mp4", 10, true},
        {"extension ignores case", {"*.MP4"}, {}, "film.mp4", 10, true},
        {"other extension", {"*.mp4"}, {}, "film.mkv", 10, false},
        {"two patterns on one line are one pattern", {"*.mp4, *.iso"}, {}, "a.iso", 10, false},
        {"a two-part extension never matches", {"*.tar.gz"}, {}, "a.tar.gz", 10, false},
        {"the last extension only", {"*.gz"}, {}, "a.tar.gz", 10, true},
        {"a leading point is no extension", {"*.bashrc"}, {}, ".bashrc", 10, false},
        {"a trailing point is no extension", {"*."}, {}, "name.", 10, false},
        {"whole name", {"Thumbs.db"}, {}, "thumbs.DB", 10, true},
        {"no other wildcards", {"a?c.txt"}, {}, "abc.txt", 10, false},
        {"second pattern", {"*.iso", "*.vmdk"}, {}, "disk.VMDK", 10, true},
        {"exactly the limit is kept", {}, 500, "big", 500 * kMegabyte, false},
        {"one byte over is excluded", {}, 500, "big", 500 * kMegabyte + 1, true},
        {"an unknown size is kept", {}, 1, "big", std::nullopt, false},
        {"no limit", {}, std::nullopt, "big", 1LL << 40, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FileSizeRule(c.patterns, c.limit_mb).excludes(c.file, c.size), c.excluded);
    }
}

TEST(FolderSizeResultText, GigabytesFromOneOnElseMegabytes) {
    EXPECT_EQ(size_result_text(0), "Total backup size: 0.00 MB");
    EXPECT_EQ(size_result_text(1536 * 1024), "Total backup size: 1.50 MB");
    EXPECT_EQ(size_result_text(1073741823), "Total backup size: 1024.00 MB");
    EXPECT_EQ(size_result_text(1073741824), "Total backup size: 1.00 GB");
    EXPECT_EQ(size_result_text(1610612736), "Total backup size: 1.50 GB");
}

// The sum find(1) gives for the files below `folder` that are not *.mp4
// (any case) and not larger than `limit_mb` MB, links not followed.
std::uint64_t sum_by_find(const std::filesystem::path& folder, int limit_mb) {
    QProcess find;
    find.start("find", {text_of(folder), "-type", "f", "!", "-iname", "*.mp4", "-size",
                        QStringLiteral("-%1c").arg(static_cast<qint64>(limit_mb) * kMegabyte + 1),
                        "-printf", "%s\\n"});
    EXPECT_TRUE(find.waitForFinished(30000));
    std::uint64_t total = 0;
    for (const QByteArray& line : find.readAllStandardOutput().split('\n')) {
        if (!line.isEmpty()) {
            total += line.toULongLong();
        }
    }
    return total;
}

class FolderSizeTest : public test::WizardTest {
protected:
    // A folder with every kind of entry the walk must count or pass by.
    std::filesystem::path make_measured_folder() {
        const std::filesystem::path folder = root_ / "measured";
        test::write_file(folder / "a.txt", std::string(1000, 'a'));
        test::write_file(folder / "film.MP4", std::string(5000, 'm'));
        test::write_file(folder / "sub" / "b.bin", std::string(3000, 'b'));
        test::write_file(folder / "sub" / "deeper" / "c.mp4x", std::string(70, 'c'));
        test::write_file(folder / ".hidden" / "d", std::string(11, 'd'));
        make_sparse_file(folder / "sub" / "limit", 2 * kMegabyte);
        make_sparse_file(folder / "sub" / "over", 2 * kMegabyte + 1);
        // Links to folders are not followed; the target here lies outside.
        test::write_file(root_ / "outside" / "big", std::string(9999, 'o'));
        std::filesystem::create_directory_symlink(root_ / "outside", folder / "link-to-outside");
        std::filesystem::create_directories(folder / "empty");
        ::mkfifo((folder / "fifo").c_str(), 0600);
        return folder;
    }
};

TEST_F(FolderSizeTest, TheWorkerMatchesFindOverTheSameRule) {
    const std::filesystem::path folder = make_measured_folder();
    FolderSizeWorker worker(folder, {"*.mp4"}, 2);
    QSignalSpy progress(&worker, &FolderSizeWorker::progress);
    QSignalSpy finished(&worker, &FolderSizeWorker::finished);
    worker.start();
    // The spy records on the worker's thread: wait for the thread, not for a
    // signal that may already have come.
    ASSERT_TRUE(worker.wait(10000));
    ASSERT_EQ(finished.size(), 1);
    const std::uint64_t expected = sum_by_find(folder, 2);
    EXPECT_EQ(expected, 1000u + 3000u + 70u + 11u + 2 * kMegabyte);
    EXPECT_EQ(finished.at(0).at(0).toULongLong(), expected);

    // One report per folder whose own files count, with their own sum.
    QMap<QString, quint64> reported;
    for (const auto& signal : progress) {
        reported[signal.at(0).toString()] = signal.at(1).toULongLong();
    }
    EXPECT_EQ(reported, (QMap<QString, quint64>{{text_of(folder), 1000},
                                                {text_of(folder / "sub"), 3000 + 2 * kMegabyte},
                                                {text_of(folder / "sub" / "deeper"), 70},
                                                {text_of(folder / ".hidden"), 11}}));
    EXPECT_TRUE(worker.should_exclude_file(folder / "film.MP4"));
    EXPECT_TRUE(worker.should_exclude_file(folder / "sub" / "over"));
    EXPECT_FALSE(worker.should_exclude_file(folder / "sub" / "limit"));
    EXPECT_FALSE(worker.should_exclude_file(folder / "missing.bin"));
}

TEST_F(FolderSizeTest, AStoppedWorkerStillReportsOnceAndEndsAtOnce) {
    for (int i = 0; i < 200; ++i) {
        test::write_file(root_ / "many" / std::to_string(i) / "f", "x");
    }
    FolderSizeWorker worker(root_ / "many", {}, std::nullopt);
    QSignalSpy finished(&worker, &FolderSizeWorker::finished);
    worker.stop();
    worker.start();
    ASSERT_TRUE(worker.wait(10000));
    QCoreApplication::processEvents();
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished.at(0).at(0).toULongLong(), 0u);
}

class SizeCalculationTest : public FolderSizeTest {
protected:
    std::unique_ptr<ExclusionsPage> make_page() {
        auto page = std::make_unique<ExclusionsPage>(folder_services());
        page->initializePage();
        return page;
    }
};

TEST_F(SizeCalculationTest, NoFolderCheckedShowsZeroBytesAtOnce) {
    make_folders(root_, {"a"});
    const auto page = make_page();
    page->calculate_button()->click();
    EXPECT_EQ(page->size_label()->text(), "Total backup size: 0 B (no folders selected)");
    EXPECT_FALSE(page->is_size_calculation_running());
}

TEST_F(SizeCalculationTest, SumsTheIncludedFoldersWithTheirRuleAndShowsEachInTheSizeColumn) {
    const std::filesystem::path folder = make_measured_folder();
    test::write_file(root_ / "second" / "e", std::string(500, 'e'));
    test::write_file(root_ / "unchecked" / "f", std::string(700, 'f'));
    const auto page = make_page();
    QTreeWidgetItem* root = page->root_item();
    child_named(root, "measured")->setCheckState(0, Qt::Checked);
    child_named(root, "second")->setCheckState(0, Qt::Checked);
    page->file_types_edit()->setPlainText("  *.mp4  \n\n");
    page->size_limit_check()->setChecked(true);
    page->size_limit_spin()->setValue(2);

    QSignalSpy finished(page.get(), &ExclusionsPage::size_calculation_finished);
    page->calculate_button()->click();
    EXPECT_EQ(page->size_label()->text(), "Total backup size: Calculating...");
    // Edits while it runs apply from the next calculation.
    page->size_limit_check()->setChecked(false);
    ASSERT_TRUE(finished.wait(10000));
    const std::uint64_t expected = sum_by_find(folder, 2) + 500;
    EXPECT_EQ(finished.at(0).at(0).toULongLong(), expected);
    EXPECT_EQ(page->size_label()->text(), size_result_text(expected));
    EXPECT_EQ(child_named(root, "measured")->text(1), "2.00 MB");
    EXPECT_EQ(child_named(root, "second")->text(1), "500.00 B");
    EXPECT_EQ(child_named(root, "unchecked")->text(1), "");
    EXPECT_EQ(page->directory_sizes().value(text_of(root_ / "second")), 500u);
    EXPECT_FALSE(page->is_size_calculation_running());

    // The next calculation starts from nothing and clears the column.
    child_named(root, "second")->setCheckState(0, Qt::Unchecked);
    page->calculate_button()->click();
    EXPECT_EQ(child_named(root, "second")->text(1), "");
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(finished.at(1).at(0).toULongLong(), 1000u + 3000u + 70u + 11u + 4 * kMegabyte + 1);
    EXPECT_FALSE(page->directory_sizes().contains(text_of(root_ / "second")));
}

TEST_F(SizeCalculationTest, AnExcludedFolderIsLeftOutOfTheEstimate) {
    test::write_file(root_ / "docs" / "a.txt", std::string(100, 'a'));
    test::write_file(root_ / "docs" / "big" / "b", std::string(5000, 'b'));
    test::write_file(root_ / "docs" / "big" / "deeper" / "c", std::string(7, 'c'));
    const auto page = make_page();
    QTreeWidgetItem* docs = child_named(page->root_item(), "docs");
    docs->setCheckState(0, Qt::Checked);
    child_named(docs, "big")->setCheckState(0, Qt::Unchecked);

    QSignalSpy finished(page.get(), &ExclusionsPage::size_calculation_finished);
    page->calculate_button()->click();
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(finished.at(0).at(0).toULongLong(), 100u);
    EXPECT_EQ(page->directory_sizes().keys(), QStringList({text_of(root_ / "docs")}));
}

TEST_F(SizeCalculationTest, ARestartWhileRunningShowsOnlyTheNewTotal) {
    for (int i = 0; i < 300; ++i) {
        test::write_file(root_ / "big" / std::to_string(i) / "f", std::string(100, 'x'));
    }
    test::write_file(root_ / "small" / "f", std::string(42, 's'));
    const auto page = make_page();
    child_named(page->root_item(), "big")->setCheckState(0, Qt::Checked);
    QSignalSpy finished(page.get(), &ExclusionsPage::size_calculation_finished);
    page->update_size_calculation();
    FolderSizeWorker* first = page->size_worker();
    ASSERT_NE(first, nullptr);

    child_named(page->root_item(), "big")->setCheckState(0, Qt::Unchecked);
    child_named(page->root_item(), "small")->setCheckState(0, Qt::Checked);
    page->update_size_calculation();
    ASSERT_TRUE(finished.wait(10000));
    // Whatever the first worker had reported stays out.
    QCoreApplication::processEvents();
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished.at(0).at(0).toULongLong(), 42u);
    EXPECT_EQ(page->size_label()->text(), size_result_text(42));
    EXPECT_EQ(page->directory_sizes().keys(), QStringList({text_of(root_ / "small")}));
}

TEST_F(SizeCalculationTest, NoWorkerOutlivesThePageOrItsClosedWindow) {
    for (int i = 0; i < 300; ++i) {
        test::write_file(root_ / "big" / std::to_string(i) / "f", "x");
    }
    {
        auto page = make_page();
        child_named(page->root_item(), "big")->setCheckState(0, Qt::Checked);
        page->update_size_calculation();
        QPointer<FolderSizeWorker> worker = page->size_worker();
        ASSERT_FALSE(worker.isNull());
        page.reset();
        EXPECT_TRUE(worker.isNull());
    }
    {
        QWidget window;
        auto* page = new ExclusionsPage(folder_services(), &window);
        page->initializePage();
        window.show();
        child_named(page->root_item(), "big")->setCheckState(0, Qt::Checked);
        page->update_size_calculation();
        ASSERT_TRUE(page->is_size_calculation_running());
        window.close();
        EXPECT_FALSE(page->is_size_calculation_running());
    }
}

}  // namespace
}  // namespace kestrova
