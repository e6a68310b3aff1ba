/*
 * Checks that the appdata, temp and home folders resolve to their places in the isolated root of
 * the test environment.
 */
#include "platform/standard_folders.h"

#include <gtest/gtest.h>

#include "tests/support/test_environment.h"

namespace kestrova::platform {
namespace {

TEST(StandardFolders, FollowTheEnvironment) {
    const auto& root = test::isolated_root();
    EXPECT_EQ(appdata_folder(), root / "appdata");
    EXPECT_EQ(temp_folder(), root / "tmp");
    EXPECT_EQ(home_folder(), root / "home");
}

}  // namespace
}  // namespace kestrova::platform
