/*
 * Exercises the claim that lets one instance run per runtime folder, and the routine that ends an
 * instance recorded there. A claim returns a state and, when it succeeds, a lock object; the
 * folder stays taken until that object is destroyed. The lock file holds the pid as text, and the
 * last test varies that text.
 */
#include "platform/single_instance.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/running_instance.h"
#include "tests/support/test_environment.h"

namespace kestrova::platform {
namespace {

TEST(SingleInstance, OneHolderAtATimeAndTheFileRecordsItsPid) {
    const auto folder = test::make_scratch_dir("runtime");
    auto first = claim_single_instance(folder);
    ASSERT_EQ(first.state, InstanceState::first) << first.error;
    ASSERT_NE(first.lock, nullptr);
    EXPECT_EQ(test::read_file(folder / kInstanceLockFileName),
              std::to_string(test::current_process_id()) + "\n");

    // The claim is refused even to the process that already holds it.
    const auto second = claim_single_instance(folder);
    EXPECT_EQ(second.state, InstanceState::another_running);
    EXPECT_EQ(second.lock, nullptr);

    first.lock.reset();
    EXPECT_EQ(claim_single_instance(folder).state, InstanceState::first);
}

TEST(SingleInstance, EachRuntimeFolderHasAMarkOfItsOwn) {
    const auto one = test::make_scratch_dir("runtime");
    const auto other = test::make_scratch_dir("runtime");
    // Kept in a variable so that this folder is still held while the other one is claimed.
    const auto first = claim_single_instance(one);
    ASSERT_EQ(first.state, InstanceState::first) << first.error;
    EXPECT_EQ(claim_single_instance(other).state, InstanceState::first);
}

TEST(SingleInstance, AMissingRuntimeFolderIsReported) {
    const auto vanished = claim_single_instance(test::make_scratch_dir("runtime") / "missing");
    EXPECT_EQ(vanished.state, InstanceState::unavailable);
    EXPECT_FALSE(vanished.error.empty());
    EXPECT_EQ(vanished.lock, nullptr);
}

TEST(ReplaceRunningInstance, IgnoresRecordsThatNameNoOtherInstance) {
    const auto folder = test::make_scratch_dir("runtime");
    EXPECT_EQ(terminate_running_instance(folder), 0) << "no lock file at all";

    const std::string own = std::to_string(test::current_process_id());
    // None of these may lead to a process being ended. With POSIX kill, -1 and 0 would address
    // whole groups of processes, and 1 is the init process. The twenty nines exceed 64 bits, and
    // the test's own pid would end the test itself.
    const std::string cases[] = {
        "",    "not a number\n",         "-1\n",     "0\n",
        "1\n", "99999999999999999999\n", own + "\n", own + "junk\n",
    };
    for (const auto& text : cases) {
        test::write_file(folder / kInstanceLockFileName, text);
        EXPECT_EQ(terminate_running_instance(folder, std::chrono::milliseconds(10)), 0)
            << '"' << text << '"';
    }
}

}  // namespace
}  // namespace kestrova::platform
