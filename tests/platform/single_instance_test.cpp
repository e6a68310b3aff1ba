#include "platform/single_instance.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/instance_record.h"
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
              instance_record_text(test::current_process_id(), false));

    const auto second = claim_single_instance(folder);
    EXPECT_EQ(second.state, InstanceState::another_running);
    EXPECT_EQ(second.lock, nullptr);

    first.lock.reset();
    EXPECT_EQ(claim_single_instance(folder).state, InstanceState::first);
}

TEST(SingleInstance, TheHolderRecordsWhetherABackupRuns) {
    const auto folder = test::make_scratch_dir("runtime");
    auto claim = claim_single_instance(folder);
    ASSERT_EQ(claim.state, InstanceState::first) << claim.error;
    const auto pid = test::current_process_id();
    for (const bool running : {true, false, true}) {
        EXPECT_EQ(claim.lock->record_backup_running(running), std::nullopt);
        const std::string text = test::read_file(folder / kInstanceLockFileName);
        EXPECT_EQ(text, instance_record_text(pid, running));
        const auto record = parse_instance_record(text);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->pid, static_cast<std::int64_t>(pid));
        EXPECT_EQ(record->backup_running, running);
    }
}

// Records of this version and of earlier ones, which hold the process id
// only; the two states of a record differ in one byte, written in place.
TEST(InstanceRecord, EveryVersionsRecordIsRead) {
    struct Case {
        const char* text;
        bool backup_running;
    };
    const Case cases[] = {
        {"4321\n", false},          {"4321", false},          {"4321\nbackup=0\n", false},
        {"4321\nbackup=1\n", true}, {"4321\nbackup=1", true}, {"4321\nsomething else\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto record = parse_instance_record(c.text);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->pid, 4321);
        EXPECT_EQ(record->backup_running, c.backup_running);
    }
    const std::string idle = instance_record_text(4321, false);
    const std::string busy = instance_record_text(4321, true);
    ASSERT_EQ(idle.size(), busy.size());
    for (std::size_t at = 0; at < idle.size(); ++at) {
        EXPECT_EQ(idle[at] != busy[at], at == backup_flag_offset(4321)) << at;
    }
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
