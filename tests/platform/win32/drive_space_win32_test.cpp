// The drive space of a folder whose path is longer than MAX_PATH: the run
// checks the backup root, wherever it lies.

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/drive_space.h"
#include "tests/platform/win32/windows_test_support.h"
#include "tests/support/test_environment.h"

namespace kestrova::platform {
namespace {

namespace fs = std::filesystem;

TEST(DriveSpace, AFolderWithALongPathIsMeasuredToo) {
    const fs::path base = test::make_scratch_dir("long-space");
    const fs::path folder = test::make_long_folder(base);
    std::error_code error;
    const auto long_space = drive_space(folder, error);
    ASSERT_TRUE(long_space) << error.message();
    const auto base_space = drive_space(base, error);
    ASSERT_TRUE(base_space) << error.message();
    EXPECT_EQ(long_space->total, base_space->total);
    EXPECT_LE(long_space->available, long_space->total);
}

}  // namespace
}  // namespace kestrova::platform
