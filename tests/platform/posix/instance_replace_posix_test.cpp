#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/instance_record.h"
#include "platform/running_instance.h"
#include "platform/single_instance.h"
#include "tests/platform/posix/instance_test_support.h"
#include "tests/support/eventually.h"
#include "tests/support/test_environment.h"

namespace kestrova::platform {
namespace {

using std::chrono::milliseconds;

// Writes the record without taking the lock, so a test can name a process of its choice as the
// running instance.
void record_pid(const std::filesystem::path& folder, const std::string& text) {
    test::write_file(folder / kInstanceLockFileName, text);
}

TEST(ReplaceRunningInstance, KillsTheHolderRunningOurProgramAndTakesItsPlace) {
    const auto folder = test::make_scratch_dir("runtime");
    // A forked child runs this very executable, so its file name is ours.
    auto holder = test::ChildProcess::fork_and_hold(
        [&] { static auto claim = claim_single_instance(folder); });
    auto claim = claim_single_instance(folder);
    ASSERT_EQ(claim.state, InstanceState::another_running);

    EXPECT_EQ(replace_running_instance(folder, claim), 1);
    EXPECT_TRUE(holder.wait_killed());
    EXPECT_EQ(claim.state, InstanceState::first) << claim.error;
    EXPECT_EQ(test::read_file(folder / kInstanceLockFileName),
              instance_record_text(::getpid(), false));
}

TEST(ReplaceRunningInstance, NeverEndsAHolderThatRunsABackup) {
    const auto folder = test::make_scratch_dir("runtime");
    auto holder = test::ChildProcess::fork_and_hold([&] {
        static auto claim = claim_single_instance(folder);
        claim.lock->record_backup_running(true);
    });

    InstanceClaim claim;
    EXPECT_EQ(replace_running_instance(folder, claim), 0);
    EXPECT_EQ(claim.state, InstanceState::another_running);
    EXPECT_TRUE(claim.holder_backing_up);
    EXPECT_EQ(claim.lock, nullptr);
    EXPECT_EQ(terminate_running_instance(folder), 0);
    EXPECT_TRUE(holder.alive());
}

// The recorded process is alive but runs "sleep", not this test's executable. The record alone
// must not be enough to kill it.
TEST(ReplaceRunningInstance, LeavesAProgramWithAnotherNameRunning) {
    const auto folder = test::make_scratch_dir("runtime");
    auto other = test::ChildProcess::spawn("/bin/sleep", "600");
    record_pid(folder, std::to_string(other.pid()) + "\n");
    EXPECT_EQ(terminate_running_instance(folder), 0);
    EXPECT_TRUE(other.alive());
}

TEST(ReplaceRunningInstance, IgnoresTheRecordOfAProcessThatHasEnded) {
    const auto folder = test::make_scratch_dir("runtime");
    // A process id that has ended: a reaped child of ours.
    pid_t ended = 0;
    {
        auto child = test::ChildProcess::spawn("/bin/true", "");
        // Read before stop(), which resets the stored id to -1. stop() also reaps the child; until
        // then the id would still belong to a zombie.
        ended = child.pid();
        child.stop();
    }
    record_pid(folder, std::to_string(ended) + "\n");
    EXPECT_EQ(terminate_running_instance(folder, milliseconds(10)), 0);
}

// Here the lock and the record agree, yet the holder runs another program. It may not be killed,
// so the lock does not come free and the attempt has to end after its 50 ms with nothing claimed.
TEST(ReplaceRunningInstance, GivesUpWhileAnotherProgramHoldsTheLock) {
    const auto folder = test::make_scratch_dir("runtime");
    auto holder =
        test::ChildProcess::spawn_holding_lock(folder / kInstanceLockFileName, "/bin/sleep", "600");
    InstanceClaim claim;
    EXPECT_EQ(replace_running_instance(folder, claim, milliseconds(50)), 0);
    EXPECT_EQ(claim.state, InstanceState::another_running);
    EXPECT_EQ(claim.lock, nullptr);
    EXPECT_TRUE(holder.alive());
}

TEST(ReplaceRunningInstance, KeepsTheLockFromTheTakeOverOnSoALaterLaunchReplacesIt) {
    const auto folder = test::make_scratch_dir("runtime");
    auto holder = test::ChildProcess::fork_and_hold(
        [&] { static auto claim = claim_single_instance(folder); });
    // A replacing launch that has taken over and now sits in its pause.
    auto replacer = test::ChildProcess::fork_and_hold([&] {
        static InstanceClaim claim;
        replace_running_instance(folder, claim);
    });
    // The replacer is a sibling, so it could kill the holder but not reap it; this wait does that.
    EXPECT_TRUE(holder.wait_killed());
    EXPECT_EQ(claim_single_instance(folder).state, InstanceState::another_running)
        << "the lock must not be free during the pause";

    InstanceClaim claim;
    // Exactly one process is ended, the replacer, which shows that its take-over had put its own
    // id into the record.
    EXPECT_EQ(replace_running_instance(folder, claim), 1);
    EXPECT_EQ(claim.state, InstanceState::first) << claim.error;
    EXPECT_TRUE(replacer.wait_killed());
}

TEST(ReplaceRunningInstance, RacingReplacementsLeaveExactlyOneHolder) {
    const auto folder = test::make_scratch_dir("runtime");
    auto holder = test::ChildProcess::fork_and_hold(
        [&] { static auto claim = claim_single_instance(folder); });
    test::StartGate gate;
    std::vector<test::ChildProcess> launches;
    for (int i = 0; i < 4; ++i) {
        // A launch that could not replace would start anyway, so every one
        // stays alive afterwards unless another one replaces it.
        launches.push_back(test::ChildProcess::fork_and_run([&] {
            gate.wait();
            static InstanceClaim claim;
            replace_running_instance(folder, claim);
        }));
    }
    gate.open();
    EXPECT_TRUE(holder.wait_killed());

    const auto alive = [&] {
        std::vector<pid_t> pids;
        for (auto& launch : launches) {
            if (launch.alive()) {
                pids.push_back(launch.pid());
            }
        }
        return pids;
    };
    ASSERT_TRUE(test::eventually([&] { return alive().size() <= 1; }));
    const std::vector<pid_t> survivors = alive();
    ASSERT_EQ(survivors.size(), 1u);
    const auto lock_file = folder / kInstanceLockFileName;
    EXPECT_TRUE(test::eventually(
        [&] { return test::read_file(lock_file) == instance_record_text(survivors[0], false); }));
    EXPECT_EQ(claim_single_instance(folder).state, InstanceState::another_running);
}

}  // namespace
}  // namespace kestrova::platform
