/*
 * Checks how a new instance ends the one that holds the lock and takes its place, using real child
 * processes as the other side. A claim that finds the lock held reports `another_running`;
 * `terminate_running_instance` then acts on the process id in the lock file and returns how many
 * it killed, and `take_over_instance` turns the same claim into the first one.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "platform/running_instance.h"
#include "platform/single_instance.h"
#include "tests/platform/instance_test_support.h"
#include "tests/support/test_environment.h"

namespace kestrova::platform {
namespace {

using std::chrono::milliseconds;

// Writes the lock file with no claim behind it, so a test decides exactly which process the record
// names.
void record_pid(const std::filesystem::path& folder, const std::string& text) {
    test::write_file(folder / kInstanceLockFileName, text);
}

TEST(ReplaceRunningInstance, KillsTheHolderRunningOurProgramAndTakesItsPlace) {
    const auto folder = test::make_scratch_dir("runtime");
    // A forked child runs this very executable, so its file name is ours.
    auto holder = test::ChildProcess::fork_and_hold(
        [&] { static auto claim = claim_single_instance(folder); });
    // `fork_and_hold` returns after the child's claim, so this one comes second. The child's claim
    // is static because a plain local would be destroyed before the child even reports that it is
    // ready.
    auto claim = claim_single_instance(folder);
    ASSERT_EQ(claim.state, InstanceState::another_running);

    EXPECT_EQ(terminate_running_instance(folder), 1);
    EXPECT_TRUE(holder.wait_killed());

    take_over_instance(folder, claim);
    EXPECT_EQ(claim.state, InstanceState::first) << claim.error;
    EXPECT_EQ(test::read_file(folder / kInstanceLockFileName), std::to_string(::getpid()) + "\n");
}

TEST(ReplaceRunningInstance, LeavesAProgramWithAnotherNameRunning) {
    const auto folder = test::make_scratch_dir("runtime");
    // The process is alive and correctly recorded, which leaves its program name as the reason to
    // spare it.
    auto other = test::ChildProcess::spawn("/bin/sleep", "600");
    record_pid(folder, std::to_string(other.pid()) + "\n");
    EXPECT_EQ(terminate_running_instance(folder), 0);
    EXPECT_TRUE(other.alive());
}

TEST(ReplaceRunningInstance, IgnoresRecordsThatNameNoOtherInstance) {
    const auto folder = test::make_scratch_dir("runtime");
    EXPECT_EQ(terminate_running_instance(folder), 0) << "no lock file at all";

    // A process id that has ended: a reaped child of ours.
    pid_t ended = 0;
    {
        auto child = test::ChildProcess::spawn("/bin/true", "");
        ended = child.pid();
        child.stop();
    }
    // To `kill`, 0 means the caller's process group and -1 every process it may signal, while 1 is
    // init. Our own id would end this test.
    const std::string cases[] = {
        "",
        "not a number\n",
        "-1\n",
        "0\n",
        "1\n",
        std::to_string(::getpid()) + "\n",
        std::to_string(::getpid()) + "junk\n",
        std::to_string(ended) + "\n",
    };
    for (const auto& text : cases) {
        record_pid(folder, text);
        EXPECT_EQ(terminate_running_instance(folder, milliseconds(10)), 0) << '"' << text << '"';
    }
}

TEST(ReplaceRunningInstance, TakeOverGivesUpWhileTheOtherInstanceStays) {
    const auto folder = test::make_scratch_dir("runtime");
    auto holder = test::ChildProcess::fork_and_hold(
        [&] { static auto claim = claim_single_instance(folder); });
    InstanceClaim claim;
    take_over_instance(folder, claim, milliseconds(50));
    EXPECT_EQ(claim.state, InstanceState::another_running);
    EXPECT_EQ(claim.lock, nullptr);
    // Taking over only waits for the lock; it does not signal the holder.
    EXPECT_TRUE(holder.alive());
}

}  // namespace
}  // namespace kestrova::platform
