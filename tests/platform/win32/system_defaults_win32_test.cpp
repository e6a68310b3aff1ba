#include <gtest/gtest.h>

#include "platform/copy_stall_limit.h"
#include "platform/drive_encryption.h"
#include "platform/file_system.h"

namespace kestrova::platform {
namespace {

// What the engine takes from Windows: the log's word for a skipped
// junction, the drive-encryption tool to ask, and the mirror tool's limit
// for the built-in copy too.
TEST(SystemDefaults, AreThoseOfWindows) {
    EXPECT_EQ(reparse_point_kind(), "junction/reparse point");
    EXPECT_TRUE(drive_encryption_tool_exists());
    EXPECT_EQ(default_copy_stall_seconds(), 30.0);
}

}  // namespace
}  // namespace kestrova::platform
