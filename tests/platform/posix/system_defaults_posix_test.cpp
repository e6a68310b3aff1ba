#include <gtest/gtest.h>

#include "platform/copy_stall_limit.h"
#include "platform/desktop.h"
#include "platform/drive_encryption.h"
#include "platform/file_system.h"
#include "platform/mirror_tool.h"

namespace kestrova::platform {
namespace {

// What the engine takes from the system here: the log's word for a skipped
// link, no drive-encryption tool to ask, no mirror tool, and the built-in
// copy's own limit; and the texts of the Linux desktop.
TEST(SystemDefaults, AreThoseOfPosix) {
    EXPECT_EQ(reparse_point_kind(), "symlink");
    EXPECT_FALSE(drive_encryption_tool_exists());
    EXPECT_FALSE(mirror_tool_exists());
    EXPECT_EQ(this_desktop(), Desktop::linux_desktop);
    EXPECT_EQ(default_copy_stall_seconds(), 120.0);
}

}  // namespace
}  // namespace kestrova::platform
