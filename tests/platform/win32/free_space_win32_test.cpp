// The free space of a folder whose path is longer than MAX_PATH: the run
// checks the backup root, wherever it lies.

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/free_space.h"
#include "tests/platform/win32/windows_test_support.h"
#include "tests/support/test_environment.h"

namespace kestrova::platform {
namespace {

namespace fs = std::filesystem;

TEST(FreeSpace, AFolderWithALongPathIsMeasuredToo) {
    const fs::path base = test::make_scratch_dir("long-space");
    const fs::path folder = test::make_long_folder(base);
    std::error_code error;
    const auto free = free_bytes(folder, error);
    ASSERT_TRUE(free) << error.message();
    EXPECT_FALSE(error);
    // The same drive as its short ancestor; other programs write to it
    // meanwhile, so the two agree only roughly.
    const auto base_free = free_bytes(base, error);
    ASSERT_TRUE(base_free) << error.message();
    constexpr std::uint64_t kSlack = std::uint64_t{1} << 30;
    EXPECT_LE(*free, *base_free + kSlack);
    EXPECT_GE(*free + kSlack, *base_free);
}

}  // namespace
}  // namespace kestrova::platform
