#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "platform/standard_folders.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/test_environment.h"

namespace kestrova::platform {
namespace {

TEST(StandardFolders, ConfigFolderFollowsXdgConfigHome) {
    EXPECT_EQ(config_folder(), test::isolated_root() / "home" / ".config");
}

TEST(StandardFolders, StateFolderFollowsXdgStateHomeElseTheHomeFolder) {
    EXPECT_EQ(state_folder(), test::isolated_root() / "home" / ".local" / "state");
    {
        const test::ScopedEnvironment state("XDG_STATE_HOME", test::isolated_root() / "elsewhere");
        EXPECT_EQ(state_folder(), test::isolated_root() / "elsewhere");
    }
    const test::ScopedEnvironment unset("XDG_STATE_HOME", std::nullopt);
    const test::ScopedEnvironment home("HOME", test::isolated_root() / "other-home");
    EXPECT_EQ(state_folder(), test::isolated_root() / "other-home" / ".local" / "state");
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
