// The drive space that a backup run checks: the same drive's figures from
// any folder on it, and an error for a folder that is not there.

#include "platform/drive_space.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/test_environment.h"

namespace kestrova::platform {
namespace {

namespace fs = std::filesystem;

TEST(DriveSpace, TellsTheSpaceOfTheDriveThatHoldsAFolder) {
    const fs::path folder = test::make_scratch_dir("space");
    fs::create_directories(folder / "inner" / "deeper");
    std::error_code error;
    const auto space = drive_space(folder, error);
    ASSERT_TRUE(space) << error.message();
    EXPECT_FALSE(error);
    EXPECT_GT(space->total, 0U);
    EXPECT_LE(space->available, space->total);
    // The size of a drive does not change while files come and go.
    EXPECT_EQ(space->total, fs::space(folder).capacity);

    const auto inner = drive_space(folder / "inner" / "deeper", error);
    ASSERT_TRUE(inner) << error.message();
    EXPECT_EQ(inner->total, space->total);
}

TEST(DriveSpace, AFolderThatIsNotThereIsAnError) {
    const fs::path missing = test::make_scratch_dir("space") / "not-there";
    std::error_code error;
    EXPECT_FALSE(drive_space(missing, error));
    EXPECT_TRUE(error);
}

}  // namespace
}  // namespace kestrova::platform
