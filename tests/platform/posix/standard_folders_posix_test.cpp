/*
 * Checks where the config folder and, with APPDATA unset, the appdata folder resolve beneath the
 * isolated test root.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/standard_folders.h"
#include "tests/support/test_environment.h"

namespace kestrova::platform {
namespace {

TEST(StandardFolders, ConfigFolderFollowsXdgConfigHome) {
    EXPECT_EQ(config_folder(), test::isolated_root() / "home" / ".config");
}

TEST(StandardFolders, AppdataFallsBackToTheDataFolder) {
    // Copied into a string because unsetenv may invalidate the pointer from getenv.
    const std::string saved = std::getenv("APPDATA");
    ::unsetenv("APPDATA");
    EXPECT_EQ(appdata_folder(), test::isolated_root() / "home" / ".local" / "share");
    ::setenv("APPDATA", saved.c_str(), 1);
}

}  // namespace
}  // namespace kestrova::platform
