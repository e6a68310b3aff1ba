#include "platform/standard_folders.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/test_environment.h"

namespace kestrova::platform {
namespace {

TEST(StandardFolders, FollowTheEnvironment) {
    const auto& root = test::isolated_root();
    EXPECT_EQ(appdata_folder(), root / "appdata");
    EXPECT_EQ(temp_folder(), root / "tmp");
    EXPECT_EQ(home_folder(), root / "home");
    EXPECT_EQ(config_folder(), root / "home" / ".config");
}

TEST(StandardFolders, AppdataFallsBackToTheDataFolder) {
    const std::string saved = std::getenv("APPDATA");
    ::unsetenv("APPDATA");
    EXPECT_EQ(appdata_folder(), test::isolated_root() / "home" / ".local" / "share");
    ::setenv("APPDATA", saved.c_str(), 1);
}

}  // namespace
}  // namespace kestrova::platform
