// The drive space of a small tmpfs, whose figures are exact: mounted in a
// mount namespace of the test process alone, which needs root; elsewhere
// the case is skipped.

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/drive_space.h"
#include "tests/support/test_environment.h"

namespace kestrova::platform {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kMiB = 1024 * 1024;

TEST(DriveSpace, ASmallDriveTellsItsSizeAndWhatIsLeft) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "mounting a small file system needs root";
    }
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        GTEST_SKIP() << "no mount namespace of our own: " << std::strerror(errno);
    }
    const fs::path drive = test::make_scratch_dir("small-drive");
    ASSERT_EQ(::mount("tmpfs", drive.c_str(), "tmpfs", 0, "size=4m"), 0) << std::strerror(errno);

    std::error_code error;
    const auto empty = drive_space(drive, error);
    ASSERT_TRUE(empty) << error.message();
    EXPECT_EQ(empty->total, 4 * kMiB);
    EXPECT_EQ(empty->available, 4 * kMiB);

    test::write_file(drive / "one-mib", std::string(kMiB, 'x'));
    const auto used = drive_space(drive, error);
    ASSERT_TRUE(used) << error.message();
    EXPECT_EQ(used->total, 4 * kMiB);
    EXPECT_EQ(used->available, 3 * kMiB);
}

}  // namespace
}  // namespace kestrova::platform
