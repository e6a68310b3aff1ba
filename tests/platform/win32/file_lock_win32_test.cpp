#include <gtest/gtest.h>

#include "platform/file_lock.h"
#include "platform/path_text.h"
#include "tests/platform/win32/windows_test_support.h"
#include "tests/support/test_environment.h"

namespace kestrova::platform {
namespace {

namespace fs = std::filesystem;
using Status = FileLock::Status;

TEST(FileLock, AnotherProcessHoldsItUntilItEnds) {
    const fs::path file = test::make_scratch_dir("lock") / "kestrova.db.lock";
    test::Helper holder(test::helper_program(), {"hold-lock", path_to_utf8(file)});
    ASSERT_EQ(holder.wait_for_line("ready"), "ready acquired");

    FileLock lock;
    EXPECT_EQ(lock.try_lock(file), Status::busy);
    holder.process().kill();
    EXPECT_EQ(lock.try_lock(file), Status::acquired) << lock.error();
}

TEST(FileLock, ChildProgramsDoNotKeepTheLock) {
    const fs::path file = test::make_scratch_dir("lock") / "kestrova.db.lock";
    FileLock lock;
    ASSERT_EQ(lock.try_lock(file), Status::acquired);
    // Started with handle inheritance, as the mirror tool is.
    test::Helper child(test::helper_program(), {"wait"});
    // The child is still alive here, as the last check confirms. Had it inherited the lock's
    // handle, the next try_lock would report busy.
    lock.unlock();
    FileLock other;
    EXPECT_EQ(other.try_lock(file), Status::acquired) << other.error();
    EXPECT_TRUE(child.process().running());
}

TEST(FileLock, WorksInAFolderWithALongNonAsciiName) {
    const fs::path file =
        test::make_long_folder(test::make_scratch_dir("lock")) / L"kestrova \u2603.db.lock";
    FileLock lock;
    ASSERT_EQ(lock.try_lock(file), Status::acquired) << lock.error();
    FileLock other;
    EXPECT_EQ(other.try_lock(file), Status::busy);
    EXPECT_TRUE(fs::exists(test::extended(file)));
}

}  // namespace
}  // namespace kestrova::platform
