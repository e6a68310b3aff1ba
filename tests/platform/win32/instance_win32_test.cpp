// The single instance and its replacement on Windows, with real processes:
// copies of the helper program, under this test program's file name (so
// they count as ours) or under another. Only those copies are ever ended.

#include <aclapi.h>
#include <gtest/gtest.h>
#include <sddl.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/instance_record.h"
#include "platform/path_text.h"
#include "platform/running_instance.h"
#include "platform/single_instance.h"
#include "platform/win32/instance_mark.h"
#include "tests/platform/win32/windows_test_support.h"
#include "tests/support/test_environment.h"

namespace kestrova::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string text(const fs::path& path) {
    return path_to_utf8(path);
}

// The instance record as a launch reads it: nothing while it cannot be read.
// The holder replaces it whole (a new file renamed over it), and a racing
// launch's take-over rewrites it, so for a moment opening it may fail;
// that is "not yet", never an error.
std::optional<std::string> record_in(const fs::path& folder) {
    try {
        return test::read_file(folder / kInstanceLockFileName);
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
}

// A helper that claims the mark of `folder` as a process named like us.
test::Helper hold_instance(const fs::path& folder, const fs::path& name) {
    // Each call gets a fresh folder for the program copy, so several holders can run under the
    // same file name at once.
    const fs::path programs = test::make_scratch_dir("programs");
    test::Helper holder(test::copy_helper_as(programs, name), {"hold-instance", text(folder)});
    // An EXPECT, because the ASSERT macros return without a value and cannot be used in a function
    // that returns one. Waiting for this line also ensures that the mark is claimed before the
    // caller goes on.
    EXPECT_EQ(holder.wait_for_line("ready"), "ready first");
    return holder;
}

TEST(SingleInstance, ACrashedHolderLeavesNoStaleMark) {
    const auto folder = test::make_scratch_dir("runtime");
    auto holder = hold_instance(folder, "holder.exe");
    EXPECT_EQ(claim_single_instance(folder).state, InstanceState::another_running);
    holder.process().kill();
    // The claim is a temporary, so whatever it holds is given up at the end of the statement.
    // Tests that need the mark for longer keep the claim in a variable.
    EXPECT_EQ(claim_single_instance(folder).state, InstanceState::first);
}

TEST(SingleInstance, ChildProgramsDoNotInheritTheMark) {
    const auto folder = test::make_scratch_dir("runtime");
    auto claim = claim_single_instance(folder);
    ASSERT_EQ(claim.state, InstanceState::first) << claim.error;
    // Started with handle inheritance, as the mirror tool is.
    test::Helper child(test::helper_program(), {"wait"});
    // Only this process's lock is dropped while the child lives on. If the child had inherited a
    // handle to the mark, the next claim would find another instance.
    claim.lock.reset();
    EXPECT_EQ(claim_single_instance(folder).state, InstanceState::first);
    EXPECT_TRUE(child.process().running());
}

TEST(SingleInstance, EverySpellingOfTheFolderMeetsTheSameMark) {
    const auto folder = test::make_scratch_dir("Runtime Folder");
    // The claim stays in scope to the end of the test, so every spelling below meets a mark that
    // is held.
    const auto claim = claim_single_instance(folder);
    ASSERT_EQ(claim.state, InstanceState::first) << claim.error;

    std::wstring upper = folder.native();
    ::CharUpperBuffW(upper.data(), static_cast<DWORD>(upper.size()));
    std::wstring slashes = folder.native();
    std::replace(slashes.begin(), slashes.end(), L'\\', L'/');
    const fs::path spellings[] = {
        upper,
        folder.native() + L"\\",
        slashes,
        folder / ".." / folder.filename(),
        test::extended(folder),
    };
    for (const auto& spelling : spellings) {
        EXPECT_EQ(claim_single_instance(spelling).state, InstanceState::another_running)
            << spelling;
    }
}

TEST(SingleInstance, WorksInAFolderWithALongNonAsciiName) {
    const auto folder = test::make_long_folder(test::make_scratch_dir("runtime"));
    auto claim = claim_single_instance(folder);
    ASSERT_EQ(claim.state, InstanceState::first) << claim.error;
    EXPECT_EQ(test::read_file(test::extended(folder / kInstanceLockFileName)),
              instance_record_text(::GetCurrentProcessId(), false));
    EXPECT_EQ(claim_single_instance(folder).state, InstanceState::another_running);
}

// A mark made first by someone else: the access list and owner that the
// squatter chose, in the system's text form of security descriptors.
TEST(SingleInstance, AMarkThatAnotherUserMadeIsReportedNotTrusted) {
    const auto folder = test::make_scratch_dir("runtime");
    std::string error;
    // The squatter has to use the very name that claim_single_instance will look for, and that
    // name depends on the folder.
    const std::wstring name = win32::instance_mark_name(folder, error);
    ASSERT_FALSE(name.empty()) << error;
    struct Case {
        const wchar_t* descriptor;
        const char* what;
    };
    // "D:P" is a protected access list without entries, so it grants nobody access and the mark
    // cannot even be opened. In the second text the owner is BA, the Administrators, and the list
    // gives everyone full access: opening works there, and only the owner shows that the mark is
    // not ours.
    const Case cases[] = {
        {L"D:P", "an access list that shuts us out"},
        {L"O:BAD:(A;;GA;;;WD)", "open to everyone, but owned by the Administrators group"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(
            c.descriptor, SDDL_REVISION_1, &descriptor, nullptr));
        SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
        const HANDLE squatter = ::CreateMutexW(&attributes, FALSE, name.c_str());
        // The code is saved before LocalFree, which may change the thread's last error.
        const DWORD code = ::GetLastError();
        ::LocalFree(descriptor);
        if (squatter == nullptr) {
            // Giving an object to the Administrators group needs an
            // elevated token.
            GTEST_SKIP() << "cannot make the mark for another owner here: "
                         << win32::error_text(code);
        }
        const auto claim = claim_single_instance(folder);
        // Neither case may pass for another_running, which would say that an instance of ours
        // holds the folder, nor for first. No lock is handed out, and the error names the cause.
        EXPECT_EQ(claim.state, InstanceState::unavailable);
        EXPECT_EQ(claim.lock, nullptr);
        EXPECT_NE(claim.error.find("belongs to another user"), std::string::npos) << claim.error;
        ::CloseHandle(squatter);
    }
}

TEST(ReplaceRunningInstance, EndsTheHolderRunningOurProgramAndTakesItsPlace) {
    const auto folder = test::make_scratch_dir("runtime");
    auto holder = hold_instance(folder, test::this_program().filename());
    auto claim = claim_single_instance(folder);
    ASSERT_EQ(claim.state, InstanceState::another_running);

    EXPECT_EQ(replace_running_instance(folder, claim), 1);
    EXPECT_FALSE(holder.process().running());
    EXPECT_EQ(holder.process().wait_for_exit(0ms), 137);
    EXPECT_EQ(claim.state, InstanceState::first) << claim.error;
    EXPECT_EQ(test::read_file(folder / kInstanceLockFileName),
              instance_record_text(::GetCurrentProcessId(), false));
}

TEST(ReplaceRunningInstance, OurProgramIsKnownByItsFileNameInAnyLetterCase) {
    const auto folder = test::make_scratch_dir("runtime");
    std::wstring name = test::this_program().filename().native();
    ::CharUpperBuffW(name.data(), static_cast<DWORD>(name.size()));
    auto holder = hold_instance(folder, name);
    // terminate_running_instance ends the holder but takes no claim, so the count and the dead
    // process are all there is to check.
    EXPECT_EQ(terminate_running_instance(folder), 1);
    EXPECT_FALSE(holder.process().running());
}

TEST(ReplaceRunningInstance, LeavesAProgramWithAnotherNameRunning) {
    const auto folder = test::make_scratch_dir("runtime");
    auto other = hold_instance(folder, "another-program.exe");
    EXPECT_EQ(terminate_running_instance(folder), 0);
    EXPECT_TRUE(other.process().running());

    InstanceClaim claim;
    // The holder is not ours to end, so the mark stays taken: the call must report that and leave
    // the lock empty, not pretend to be first.
    EXPECT_EQ(replace_running_instance(folder, claim, 50ms), 0);
    EXPECT_EQ(claim.state, InstanceState::another_running);
    EXPECT_EQ(claim.lock, nullptr);
    EXPECT_TRUE(other.process().running());
}

TEST(ReplaceRunningInstance, IgnoresTheRecordOfAProcessThatHasEnded) {
    const auto folder = test::make_scratch_dir("runtime");
    const fs::path programs = test::make_scratch_dir("programs");
    // This helper works on another folder and its gate file is never made. It serves only to
    // supply the id of a process that ran under our file name and is then killed.
    test::Helper ended(
        test::copy_helper_as(programs, test::this_program().filename()),
        {"replace-instance", text(test::make_scratch_dir("elsewhere")), text(programs / "gate")});
    const std::string started = ended.wait_for_line("started ");
    ended.process().kill();
    // "started " is eight characters long, so substr(8) leaves the id: "started 4312" becomes
    // "4312". Written as the record, it names a process that no longer runs, and nothing may be
    // ended for it.
    test::write_file(folder / kInstanceLockFileName, started.substr(8) + "\n");
    EXPECT_EQ(terminate_running_instance(folder, 10ms), 0);
}

TEST(ReplaceRunningInstance, KeepsTheMarkFromTheTakeOverOnSoALaterLaunchReplacesIt) {
    const auto folder = test::make_scratch_dir("runtime");
    auto holder = hold_instance(folder, test::this_program().filename());
    // A replacing launch that has taken over and now sits in its pause.
    const fs::path programs = test::make_scratch_dir("programs");
    // The gate exists before the helper starts, so it goes straight on to replace the holder.
    test::write_file(programs / "gate", "");
    test::Helper replacer(test::copy_helper_as(programs, test::this_program().filename()),
                          {"replace-instance", text(folder), text(programs / "gate")});
    // The line gives the number of processes ended and then the state of the claim: one holder
    // ended, mark taken.
    EXPECT_EQ(replacer.wait_for_line("replaced"), "replaced 1 first");
    EXPECT_FALSE(holder.process().running());
    EXPECT_EQ(claim_single_instance(folder).state, InstanceState::another_running)
        << "the mark must not be free during the pause";

    InstanceClaim claim;
    // The replacer runs under our file name as well, so the process that replaced another can be
    // replaced in turn, even in its pause.
    EXPECT_EQ(replace_running_instance(folder, claim), 1);
    EXPECT_EQ(claim.state, InstanceState::first) << claim.error;
    EXPECT_FALSE(replacer.process().running());
}

TEST(ReplaceRunningInstance, NeverEndsAHolderThatRunsABackup) {
    const auto folder = test::make_scratch_dir("runtime");
    const fs::path programs = test::make_scratch_dir("programs");
    test::Helper holder(test::copy_helper_as(programs, test::this_program().filename()),
                        {"hold-instance-backing-up", text(folder)});
    ASSERT_EQ(holder.wait_for_line("ready"), "ready first");

    InstanceClaim claim;
    EXPECT_EQ(replace_running_instance(folder, claim), 0);
    EXPECT_EQ(claim.state, InstanceState::another_running);
    EXPECT_TRUE(claim.holder_backing_up);
    EXPECT_EQ(claim.lock, nullptr);
    EXPECT_EQ(terminate_running_instance(folder), 0);
    EXPECT_TRUE(holder.process().running());
}

TEST(ReplaceRunningInstance, RacingReplacementsLeaveExactlyOneHolder) {
    const auto folder = test::make_scratch_dir("runtime");
    auto holder = hold_instance(folder, test::this_program().filename());
    const fs::path programs = test::make_scratch_dir("programs");
    const fs::path program = test::copy_helper_as(programs, test::this_program().filename());
    std::vector<std::unique_ptr<test::Helper>> launches;
    std::vector<std::string> pids;
    for (int i = 0; i < 4; ++i) {
        // A launch that could not replace would start anyway, so every one
        // stays alive afterwards unless another one replaces it.
        launches.push_back(std::make_unique<test::Helper>(
            program,
            std::vector<std::string>{"replace-instance", text(folder), text(programs / "gate")}));
        pids.push_back(launches.back()->wait_for_line("started ").substr(8));
    }
    test::write_file(programs / "gate", "");

    const auto alive = [&] {
        std::vector<std::string> running;
        for (std::size_t i = 0; i < launches.size(); ++i) {
            if (launches[i]->process().running()) {
                running.push_back(pids[i]);
            }
        }
        return running;
    };
    ASSERT_TRUE(test::eventually([&] { return !holder.process().running(); }));
    ASSERT_TRUE(test::eventually([&] { return alive().size() <= 1; }));
    const std::vector<std::string> survivors = alive();
    ASSERT_EQ(survivors.size(), 1u);
    EXPECT_TRUE(test::eventually([&] {
        return record_in(folder) == instance_record_text(std::stoll(survivors[0]), false);
    }));
    EXPECT_EQ(claim_single_instance(folder).state, InstanceState::another_running);
}

}  // namespace
}  // namespace kestrova::platform
