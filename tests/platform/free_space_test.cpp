#include "platform/free_space.h"

#include <gtest/gtest.h>

#include "tests/support/test_environment.h"

namespace kestrova::platform {
namespace {

namespace fs = std::filesystem;

TEST(FreeSpace, AFolderGivesTheFreeBytesOfItsDrive) {
    const fs::path folder = test::make_scratch_dir("free-space");
    std::error_code error;
    const std::optional<std::uint64_t> free = free_bytes(folder, error);
    ASSERT_TRUE(free.has_value()) << error.message();
    EXPECT_FALSE(error);
    // The library's own reading of the same drive; other programs write to
    // it meanwhile, so the two agree only roughly.
    const std::uint64_t library = fs::space(folder).available;
    constexpr std::uint64_t kSlack = std::uint64_t{1} << 30;
    EXPECT_LE(*free, library + kSlack);
    EXPECT_GE(*free + kSlack, library);
}

TEST(FreeSpace, AMissingFolderGivesNothingAndTheReason) {
    const fs::path folder = test::make_scratch_dir("free-space-missing") / "gone";
    std::error_code error;
    EXPECT_FALSE(free_bytes(folder, error).has_value());
    EXPECT_TRUE(error);
}

}  // namespace
}  // namespace kestrova::platform
