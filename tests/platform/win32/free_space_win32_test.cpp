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
    const fs::path folder = test::make_long_folder(test::make_scratch_dir("long-space"));
    std::error_code error;
    const auto free = free_bytes(folder, error);
    ASSERT_TRUE(free) << error.message();
    EXPECT_FALSE(error);
    EXPECT_LE(*free, fs::space(test::extended(folder)).capacity);
}

}  // namespace
}  // namespace kestrova::platform
