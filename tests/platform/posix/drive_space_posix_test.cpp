// The drive space of a small tmpfs, whose figures are exact (see
// tests/support/small_drive.h; root only).

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/drive_space.h"
#include "tests/support/small_drive.h"
#include "tests/support/test_environment.h"

namespace kestrova::platform {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kMiB = 1024 * 1024;

TEST(DriveSpace, ASmallDriveTellsItsSizeAndWhatIsLeft) {
    if (const auto why_not = test::enter_own_mount_namespace()) {
        GTEST_SKIP() << *why_not;
    }
    const fs::path drive = test::make_scratch_dir("small-drive");
    test::mount_small_drive(drive, 4 * kMiB);

    std::error_code error;
    const auto empty = drive_space(drive, error);
    ASSERT_TRUE(empty) << error.message();
    EXPECT_EQ(empty->total, 4 * kMiB);
    EXPECT_EQ(empty->available, 4 * kMiB);

    test::write_file(drive / "one-mib", std::string(kMiB, 'x'));
    const auto used = drive_space(drive, error);
    ASSERT_TRUE(used) << error.message();
    EXPECT_EQ(used->total, 4 * kMiB);
    EXPECT_EQ(used->available, 3 * kMiB);
}

}  // namespace
}  // namespace kestrova::platform
