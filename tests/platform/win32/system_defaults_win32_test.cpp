#include <gtest/gtest.h>

#include "platform/copy_stall_limit.h"
#include "platform/desktop.h"
#include "platform/drive_encryption.h"
#include "platform/file_system.h"
#include "platform/mirror_tool.h"

namespace kestrova::platform {
namespace {

// What the engine takes from Windows: the log's word for a skipped
// junction, the drive-encryption tool to ask, the mirror tool, and the
// mirror tool's limit for the built-in copy too; and the texts of Windows.
TEST(SystemDefaults, AreThoseOfWindows) {
    EXPECT_EQ(reparse_point_kind(), "junction/reparse point");
    EXPECT_TRUE(drive_encryption_tool_exists());
    EXPECT_TRUE(mirror_tool_exists());
    EXPECT_EQ(this_desktop(), Desktop::windows);
    EXPECT_EQ(default_copy_stall_seconds(), 30.0);
}

}  // namespace
}  // namespace kestrova::platform
