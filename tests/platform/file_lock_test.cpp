/*
 * Checks a lock on a file that has one holder at a time, including between objects of the same
 * process. An attempt does not wait: it ends as acquired, busy or failed, and only a failure
 * carries an error text. The lock belongs to the object that took it, moves along with that
 * object, and is released by unlocking, by locking another file or by destruction.
 */
#include "platform/file_lock.h"

#include <gtest/gtest.h>

#include <utility>

#include "tests/support/test_environment.h"

namespace kestrova::platform {
namespace {

namespace fs = std::filesystem;
using Status = FileLock::Status;

TEST(FileLock, OneHolderAtATimeEvenInOneProcess) {
    const fs::path file = test::make_scratch_dir("lock") / "kestrova.db.lock";
    FileLock first;
    ASSERT_EQ(first.try_lock(file), Status::acquired) << first.error();
    EXPECT_TRUE(first.is_locked());

    FileLock second;
    EXPECT_EQ(second.try_lock(file), Status::busy);
    EXPECT_FALSE(second.is_locked());
    // Busy is an expected answer, not an error, so callers must go by the status and not by the
    // error text.
    EXPECT_TRUE(second.error().empty());

    first.unlock();
    EXPECT_FALSE(first.is_locked());
    EXPECT_TRUE(fs::exists(file)) << "the lock file stays";
    // The file left behind does not count as a lock: it exists here, yet the second object can now
    // acquire it.
    EXPECT_EQ(second.try_lock(file), Status::acquired) << second.error();
}

TEST(FileLock, LockingAnotherFileReleasesTheFirst) {
    const fs::path folder = test::make_scratch_dir("lock");
    FileLock lock;
    ASSERT_EQ(lock.try_lock(folder / "one.lock"), Status::acquired);
    // One object holds one lock, so taking two.lock gives up one.lock. The other object then gets
    // the first file but finds the second busy.
    ASSERT_EQ(lock.try_lock(folder / "two.lock"), Status::acquired);
    FileLock other;
    EXPECT_EQ(other.try_lock(folder / "one.lock"), Status::acquired);
    EXPECT_EQ(other.try_lock(folder / "two.lock"), Status::busy);
}

TEST(FileLock, TheLockMovesWithItsObjectAndEndsWithIt) {
    const fs::path file = test::make_scratch_dir("lock") / "kestrova.db.lock";
    // Declared outside the block so that it outlives the holders and can try again once they are
    // gone.
    FileLock other;
    {
        FileLock first;
        ASSERT_EQ(first.try_lock(file), Status::acquired);
        FileLock moved(std::move(first));
        // The moved-from object must no longer count as the holder, or its destruction could
        // release a lock that now belongs to another object.
        EXPECT_FALSE(first.is_locked());
        EXPECT_TRUE(moved.is_locked());
        EXPECT_EQ(other.try_lock(file), Status::busy);

        FileLock assigned;
        assigned = std::move(moved);
        EXPECT_TRUE(assigned.is_locked());
        EXPECT_EQ(other.try_lock(file), Status::busy);
    }
    // All three objects of the block are destroyed by now, and no unlock was called: the last
    // holder's destructor released the lock.
    EXPECT_EQ(other.try_lock(file), Status::acquired);
}

TEST(FileLock, ALockFileThatCannotBeOpenedFails) {
    const fs::path folder = test::make_scratch_dir("lock");
    fs::create_directory(folder / "a folder");
    // A missing folder, and a folder where the file should be.
    for (const fs::path& file : {folder / "missing" / "x.lock", folder / "a folder"}) {
        // A fresh object for each path, so that the error text checked below comes from this
        // attempt.
        FileLock lock;
        EXPECT_EQ(lock.try_lock(file), Status::failed) << file;
        EXPECT_FALSE(lock.error().empty()) << file;
        EXPECT_FALSE(lock.is_locked()) << file;
    }
}

}  // namespace
}  // namespace kestrova::platform
