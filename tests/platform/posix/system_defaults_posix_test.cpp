#include <gtest/gtest.h>

#include "platform/copy_stall_limit.h"
#include "platform/drive_encryption.h"
#include "platform/file_system.h"

namespace kestrova::platform {
namespace {

// What the engine takes from the system here: the log's word for a skipped
// link, no drive-encryption tool to ask, and the built-in copy's own limit.
TEST(SystemDefaults, AreThoseOfPosix) {
    EXPECT_EQ(reparse_point_kind(), "symlink");
    EXPECT_FALSE(drive_encryption_tool_exists());
    EXPECT_EQ(default_copy_stall_seconds(), 120.0);
}

}  // namespace
}  // namespace kestrova::platform
