#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/standard_folders.h"
#include "platform/win32/windows_text.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/test_environment.h"

namespace kestrova::platform {
namespace {

namespace fs = std::filesystem;

TEST(StandardFolders, ConfigDataAndStateLiveInTheApplicationDataFolder) {
    EXPECT_EQ(config_folder(), test::isolated_root() / "appdata");
    EXPECT_EQ(data_folder(), test::isolated_root() / "appdata");
    EXPECT_EQ(state_folder(), test::isolated_root() / "appdata");
}

TEST(StandardFolders, AppdataFallsBackToTheProfilesRoamingFolder) {
    const test::ScopedEnvironment appdata("APPDATA", std::nullopt);
    EXPECT_EQ(appdata_folder(), test::isolated_root() / "home" / "AppData" / "Roaming");
}

TEST(StandardFolders, TheTemporaryFolderComesFromTmpThenTemp) {
    const fs::path root = test::isolated_root();
    const fs::path named = root / L"Temp caf\u00e9 \u2603 \u65e5\u672c";
    struct Case {
        std::optional<fs::path> tmp;
        std::optional<fs::path> temp;
        fs::path expected;
    };
    // With both variables set, TMP wins. The second case ends in a backslash, which path equality
    // counts as an extra empty element, so it passes only if temp_folder() drops the separator.
    // With TMP absent, TEMP is used.
    const Case cases[] = {
        {named, root / "other", named},
        {fs::path(named.native() + L"\\"), std::nullopt, named},
        {std::nullopt, named, named},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected.string());
        const test::ScopedEnvironment tmp("TMP", c.tmp);
        const test::ScopedEnvironment temp("TEMP", c.temp);
        EXPECT_EQ(temp_folder(), c.expected);
    }
}

TEST(StandardFolders, EnvironmentValuesKeepNamesBeyondTheAnsiCodePage) {
    const fs::path value = L"C:\\Users\\Zo\u00eb \u2603 \u65e5\u672c\\AppData";
    const test::ScopedEnvironment variable("KESTROVA_TEST_VALUE", value);
    EXPECT_EQ(environment_path("KESTROVA_TEST_VALUE"), value);
    EXPECT_EQ(environment_value("KESTROVA_TEST_VALUE"), win32::narrow(value.native()));

    // Set while `variable` is still in scope, so this shadows the earlier value. A variable set to
    // nothing has to read as nullopt, not as an empty string or path.
    const test::ScopedEnvironment empty("KESTROVA_TEST_VALUE", fs::path());
    EXPECT_EQ(environment_value("KESTROVA_TEST_VALUE"), std::nullopt);
    EXPECT_EQ(environment_path("KESTROVA_TEST_VALUE"), std::nullopt);
}

}  // namespace
}  // namespace kestrova::platform
