/*
 * Checks where the runtime folder is placed and what happens when it is missing or blocked. Each
 * test but one sets or clears the override variable for its own duration, then compares
 * runtime_folder_path, which gives only a path, or runtime_folder, which also makes the folder and
 * reports errors.
 */
#include <gtest/gtest.h>

#include <optional>

#include "platform/runtime_folder.h"
#include "platform/standard_folders.h"
#include "tests/platform/win32/windows_test_support.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/test_environment.h"

namespace kestrova::platform {
namespace {

namespace fs = std::filesystem;

TEST(RuntimeFolder, IsTheUsersTemporaryFolder) {
    // With nullopt the variable is unset, which uncovers the default that the test environment
    // otherwise overrides.
    const test::ScopedEnvironment base(kTestRuntimeBaseVariable, std::nullopt);
    EXPECT_EQ(runtime_folder_path(), temp_folder());
    const auto result = runtime_folder();
    ASSERT_TRUE(result.ok()) << result.error;
    EXPECT_EQ(result.folder, temp_folder());
}

TEST(RuntimeFolder, TheTestOverrideTakesTheTemporaryFoldersPlace) {
    EXPECT_EQ(runtime_folder_path(), test::isolated_root() / "runtime-base");
}

TEST(RuntimeFolder, AMissingFolderIsMadeWhateverItsName) {
    // Only the long parent exists at this point. The last part is left for runtime_folder to make.
    const fs::path base = test::make_long_folder(test::make_scratch_dir("base")) / L"r\u00e9gion";
    const test::ScopedEnvironment override_base(kTestRuntimeBaseVariable, base);
    const auto result = runtime_folder();
    ASSERT_TRUE(result.ok()) << result.error;
    EXPECT_EQ(result.folder, base);
    EXPECT_TRUE(fs::is_directory(test::extended(base)));
}

TEST(RuntimeFolder, RefusesAFileInItsPlace) {
    const fs::path base = test::make_scratch_dir("base") / "planted";
    // A file occupies the path, so the folder can be neither used nor made there, and the error
    // must say so.
    test::write_file(base, "planted");
    const test::ScopedEnvironment override_base(kTestRuntimeBaseVariable, base);
    const auto result = runtime_folder();
    EXPECT_FALSE(result.ok());
    EXPECT_NE(result.error.find("not a folder"), std::string::npos) << result.error;
}

}  // namespace
}  // namespace kestrova::platform
