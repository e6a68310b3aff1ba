// The Backup tab's byte figures: the time left under the file bar and the
// free space of the backup drive.

#include <gtest/gtest.h>

#include <QLabel>

#include "app/settings/path_text.h"
#include "tabs/backup_tab.h"
#include "tabs/time_remaining.h"
#include "tests/app/services/support/fake_clock.h"
#include "tests/app/services/support/scripted_dialogs.h"
#include "tests/support/test_environment.h"
#include "tests/tabs/support/backup_world.h"

namespace kestrova {
namespace {

using namespace std::chrono_literals;

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

TEST(TimeRemaining, TheLineSaysTheBytesAndTheTimeLeftAtThePaceSoFar) {
    struct Case {
        std::uint64_t copied;
        std::uint64_t total;
        std::chrono::milliseconds elapsed;
        const char* shown;
    };
    const Case cases[] = {
        {0, 40 * kGiB, 0ms, "0.00 B of 40.00 GB, estimating the time left..."},
        {0, 40 * kGiB, 20s, "0.00 B of 40.00 GB, estimating the time left..."},
        // Neither a second nor a MiB says much of the pace yet.
        {kGiB, 40 * kGiB, 900ms, "1.00 GB of 40.00 GB, estimating the time left..."},
        {kMiB / 2, 40 * kGiB, 20s, "512.00 KB of 40.00 GB, estimating the time left..."},
        // 10 GiB in 2 min: 30 GiB more take 6 min.
        {10 * kGiB, 40 * kGiB, 120s, "10.00 GB of 40.00 GB, about 6 min left"},
        {39 * kGiB, 40 * kGiB, 390s, "39.00 GB of 40.00 GB, about 10 s left"},
        {99 * kMiB, 100 * kMiB, 99s, "99.00 MB of 100.00 MB, a few seconds left"},
        {60 * kMiB, 100 * kMiB, 60s, "60.00 MB of 100.00 MB, about 40 s left"},
        // 55 s are nearer a minute than 50 s.
        {100 * kMiB, 155 * kMiB, 100s, "100.00 MB of 155.00 MB, about 1 min left"},
        {kGiB, 3 * kGiB, 3600s, "1.00 GB of 3.00 GB, about 2 h left"},
        // 2 h 17 min left reads as 2 h 15 min.
        {kGiB, 3 * kGiB, 4110s, "1.00 GB of 3.00 GB, about 2 h 15 min left"},
        // 59 min 50 s are an hour.
        {kGiB, 2 * kGiB, 3590s, "1.00 GB of 2.00 GB, about 1 h left"},
        {40 * kGiB, 40 * kGiB, 600s, "40.00 GB of 40.00 GB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(bytes_left_text(c.copied, c.total, c.elapsed), QString::fromUtf8(c.shown));
    }
}

class BackupTabBytesTest : public ::testing::Test {
protected:
    void SetUp() override { test::configure_settings("/", "/media/backup"); }

    BackupTabServices services() {
        BackupTabServices result;
        result.dialogs = std::make_shared<test::ScriptedDialogs>();
        result.clock = clock_;
        result.free_space = [this](const std::filesystem::path& folder, std::error_code& error) {
            asked_.push_back(folder);
            error = free_error_;
            return free_;
        };
        return result;
    }

    void advance(std::chrono::milliseconds by) { clock_->set(clock_->now().addMSecs(by.count())); }

    std::shared_ptr<test::FakeClock> clock_ = std::make_shared<test::FakeClock>();
    std::optional<std::uint64_t> free_ = 5 * kGiB / 2;
    std::error_code free_error_;
    std::vector<std::filesystem::path> asked_;
};

// The first counts show at once; later ones wait until half a second has
// passed since the line last changed, and the newest of them shows then.
TEST_F(BackupTabBytesTest, TheLineChangesAtMostTwiceASecond) {
    BackupTab tab(nullptr, services());
    QLabel* line = tab.bytes_label();
    EXPECT_TRUE(line->isHidden());

    tab.on_bytes_progress(0, 100 * kMiB);
    EXPECT_FALSE(line->isHidden());
    EXPECT_EQ(line->text(), "0.00 B of 100.00 MB, estimating the time left...");

    for (const int copied : {10, 20, 30}) {
        advance(100ms);
        tab.on_bytes_progress(copied * kMiB, 100 * kMiB);
        EXPECT_EQ(line->text(), "0.00 B of 100.00 MB, estimating the time left...") << copied;
    }
    // 500 ms after the line was shown, with 40 MB in 4 s: 60 MB in 6 s.
    advance(3700ms);
    tab.on_bytes_progress(40 * kMiB, 100 * kMiB);
    EXPECT_EQ(line->text(), "40.00 MB of 100.00 MB, a few seconds left");

    // Counts that came too soon are shown when their half second is over.
    advance(100ms);
    tab.on_bytes_progress(80 * kMiB, 100 * kMiB);
    EXPECT_EQ(line->text(), "40.00 MB of 100.00 MB, a few seconds left");
    EXPECT_TRUE(test::process_events_until([&] { return line->text().startsWith("80.00 MB"); }));
}

TEST_F(BackupTabBytesTest, EachFolderCountsFromItsOwnStartAndTheEndHidesTheLine) {
    BackupTab tab(nullptr, services());
    tab.on_bytes_progress(0, 40 * kGiB);
    advance(120s);
    tab.on_bytes_progress(10 * kGiB, 40 * kGiB);
    EXPECT_EQ(tab.bytes_label()->text(), "10.00 GB of 40.00 GB, about 6 min left");

    // The next folder's copy begins an hour later: its pace is its own.
    tab.on_overall_progress(2, 2, "second");
    EXPECT_TRUE(tab.bytes_label()->isHidden());
    advance(3600s);
    tab.on_bytes_progress(0, 2 * kGiB);
    advance(60s);
    tab.on_bytes_progress(kGiB, 2 * kGiB);
    EXPECT_EQ(tab.bytes_label()->text(), "1.00 GB of 2.00 GB, about 1 min left");

    tab.on_backup_finished(true, "All folders backed up successfully!");
    EXPECT_TRUE(tab.bytes_label()->isHidden());
}

TEST_F(BackupTabBytesTest, TheStatisticsShowTheFreeSpaceOfTheBackupDrive) {
    BackupTab tab(nullptr, services());
    EXPECT_EQ(tab.free_space_label()->text(), "Free Space: 2.50 GB");
    ASSERT_FALSE(asked_.empty());
    EXPECT_EQ(asked_.back(), std::filesystem::path("/media/backup"));

    // Read again with the figures, as after every run.
    free_ = 3 * kGiB;
    tab.refresh_catalogue_view();
    EXPECT_EQ(tab.free_space_label()->text(), "Free Space: 3.00 GB");

    // A drive that is not connected.
    free_.reset();
    free_error_ = std::make_error_code(std::errc::no_such_file_or_directory);
    tab.show_backup_location("/media/elsewhere");
    EXPECT_EQ(asked_.back(), std::filesystem::path("/media/backup"))
        << "the settings name the backup directory";
    EXPECT_EQ(tab.free_space_label()->text(), "Free Space: unknown");
    EXPECT_TRUE(
        tab.free_space_label()->toolTip().contains(QString::fromStdString(free_error_.message())));
}

// The real reading of a folder of the test's own drive.
TEST_F(BackupTabBytesTest, WithoutAStandInTheFreeSpaceIsTheDrivesOwn) {
    const std::filesystem::path folder = test::make_scratch_dir("free-space-tab");
    test::configure_settings("/", path_to_qstring(folder));
    BackupTabServices real = services();
    real.free_space = {};
    BackupTab tab(nullptr, real);
    EXPECT_TRUE(tab.free_space_label()->text().startsWith("Free Space: "));
    EXPECT_NE(tab.free_space_label()->text(), "Free Space: unknown");
}

}  // namespace
}  // namespace kestrova
