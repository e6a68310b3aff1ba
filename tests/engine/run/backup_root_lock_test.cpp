/*
 * Exercises the lock that keeps two backup runs off one root, from inside the process and from
 * outside it. Every test makes scratch folders of its own, takes the lock through try_acquire and
 * reads the outcome. Where freedom of the lock has to be seen by others, a separate flock process
 * probes the same lock file. Release is checked by an explicit call, by scope exit, after a move
 * and with a child still running.
 */
#include "engine/run/backup_root_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include "tests/support/test_environment.h"

extern char** environ;

namespace kestrova {
namespace {

namespace fs = std::filesystem;
using Outcome = BackupRootLock::Outcome;

// Asks util-linux's flock(1), in a process of its own, whether it could take
// the lock file right now: the lock has to bind other processes, not only
// other objects of this one.
bool other_process_could_lock(const fs::path& lock_file) {
    // The probed command is `true`, so 0 means the lock was taken and dropped again at once, while
    // a conflict gives 75. The probe therefore never keeps the lock from a later try_acquire.
    const std::string command =
        "flock --nonblock --conflict-exit-code 75 '" + lock_file.string() + "' true";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status));
    // A shell reports 127 for a command it cannot find; without this check a missing tool would
    // pass for a held lock.
    EXPECT_NE(WEXITSTATUS(status), 127) << "flock(1) is missing";
    return WEXITSTATUS(status) == 0;
}

TEST(BackupRootLock, ExcludesASecondHolderUntilReleased) {
    const fs::path root = test::make_scratch_dir("root");
    const fs::path lock_file = root / "kestrova.db.lock";
    EXPECT_EQ(BackupRootLock::lock_file_for(root), lock_file);

    BackupRootLock first;
    ASSERT_EQ(first.try_acquire(root), Outcome::acquired) << first.error();
    EXPECT_TRUE(first.is_held());
    EXPECT_TRUE(fs::is_regular_file(lock_file));

    // Both objects live in one process, so a lock owned by the process as a whole would let the
    // second one in.
    BackupRootLock second;
    EXPECT_EQ(second.try_acquire(root), Outcome::held_by_another_run);
    EXPECT_FALSE(second.is_held());
    EXPECT_FALSE(other_process_could_lock(lock_file));

    first.release();
    EXPECT_FALSE(first.is_held());
    EXPECT_TRUE(other_process_could_lock(lock_file));
    EXPECT_EQ(second.try_acquire(root), Outcome::acquired);
    EXPECT_TRUE(fs::is_regular_file(lock_file)) << "the lock file stays for the next run";
}

TEST(BackupRootLock, IsReleasedWhenItsOwnerGoesAwayAndSurvivesAMove) {
    const fs::path root = test::make_scratch_dir("root");
    const fs::path lock_file = BackupRootLock::lock_file_for(root);
    {
        BackupRootLock scoped;
        ASSERT_EQ(scoped.try_acquire(root), Outcome::acquired);
    }
    EXPECT_TRUE(other_process_could_lock(lock_file));

    BackupRootLock original;
    ASSERT_EQ(original.try_acquire(root), Outcome::acquired);
    BackupRootLock moved = std::move(original);
    EXPECT_TRUE(moved.is_held());
    // The probe runs while the moved-from object is still in scope: the lock must have gone over
    // to the new owner, and releasing that one alone must free it.
    EXPECT_FALSE(other_process_could_lock(lock_file));
    moved.release();
    EXPECT_TRUE(other_process_could_lock(lock_file));
}

TEST(BackupRootLock, FailsWithAReasonWhereNoLockFileCanBe) {
    const fs::path scratch = test::make_scratch_dir("odd-roots");
    test::write_file(scratch / "plain-file", "x");
    // A folder already bears the lock file's name here, so the root is fine but the file cannot be
    // opened as one.
    fs::create_directories(scratch / "root-with-folder" / "kestrova.db.lock");

    struct Case {
        const char* name;
        fs::path root;
    };
    const Case cases[] = {
        {"missing root (an unmounted drive)", scratch / "not-there"},
        {"root is a file", scratch / "plain-file"},
        {"below a file", scratch / "plain-file" / "sub"},
        {"lock file is a folder", scratch / "root-with-folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BackupRootLock lock;
        EXPECT_EQ(lock.try_acquire(c.root), Outcome::failed);
        EXPECT_FALSE(lock.is_held());
        EXPECT_FALSE(lock.error().empty());
    }
    EXPECT_FALSE(fs::exists(scratch / "not-there")) << "the lock never creates the root";
}

// A child started during a run (the mirror tool, say) may outlive it; it must
// not inherit the lock and keep the backup root busy after the run ended.
TEST(BackupRootLock, IsNotInheritedByChildProcesses) {
    const fs::path root = test::make_scratch_dir("root");
    BackupRootLock lock;
    ASSERT_EQ(lock.try_acquire(root), Outcome::acquired);

    // The child starts while the lock is held and sleeps for 60 seconds, long enough to be alive
    // during the second acquire below.
    pid_t child = 0;
    char program[] = "/bin/sleep";
    char seconds[] = "60";
    char* argv[] = {program, seconds, nullptr};
    ASSERT_EQ(::posix_spawn(&child, program, nullptr, nullptr, argv, environ), 0);

    lock.release();
    BackupRootLock next_run;
    EXPECT_EQ(next_run.try_acquire(root), Outcome::acquired);

    ::kill(child, SIGKILL);
    // The killed child is waited for, so that no zombie is left to the test process.
    int status = 0;
    ::waitpid(child, &status, 0);
}

}  // namespace
}  // namespace kestrova
