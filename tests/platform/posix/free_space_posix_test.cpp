// The free space of a small tmpfs, whose figures are exact (see
// tests/support/small_drive.h; root only).

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/free_space.h"
#include "tests/support/small_drive.h"
#include "tests/support/test_environment.h"

namespace kestrova::platform {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kMiB = 1024 * 1024;

TEST(FreeSpace, ASmallDriveTellsExactlyWhatIsLeft) {
    if (const auto why_not = test::enter_own_mount_namespace()) {
        GTEST_SKIP() << *why_not;
    }
    const fs::path drive = test::make_scratch_dir("small-drive");
    test::mount_small_drive(drive, 4 * kMiB);
    fs::create_directories(drive / "inner");

    std::error_code error;
    EXPECT_EQ(free_bytes(drive, error), 4 * kMiB) << error.message();
    test::write_file(drive / "inner" / "one-mib", std::string(kMiB, 'x'));
    EXPECT_EQ(free_bytes(drive, error), 3 * kMiB) << error.message();
    EXPECT_EQ(free_bytes(drive / "inner", error), 3 * kMiB) << "any folder of the drive";
}

}  // namespace
}  // namespace kestrova::platform
