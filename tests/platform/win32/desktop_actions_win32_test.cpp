#include <aclapi.h>
#include <gtest/gtest.h>
#include <sddl.h>

#include <chrono>
#include <string>

#include "platform/detached_program.h"
#include "platform/path_text.h"
#include "platform/shutdown.h"
#include "platform/temporary_folders.h"
#include "platform/win32/user_security.h"
#include "tests/platform/win32/windows_test_support.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/test_environment.h"

namespace kestrova::platform {
namespace {

namespace fs = std::filesystem;

TEST(ShutdownCommandTest, TheSystemsCommandShutsDownAtOnce) {
    // The command is only compared, not run. The "0" after /t is the delay in seconds.
    EXPECT_EQ(system_shutdown_command(), (ShutdownCommand{"shutdown", {"/s", "/t", "0"}}));
}

TEST(ShutdownCommandTest, RunningReportsTheExitStatusOrWhyItCouldNotStart) {
    const std::string helper = path_to_utf8(test::helper_program());
    EXPECT_EQ(run_shutdown_command({helper, {"exit", "0"}}), std::nullopt);
    EXPECT_EQ(run_shutdown_command({helper, {"exit", "3"}}), helper + " ended with status 3");
    const auto missing = run_shutdown_command({"kestrova-no-such-tool", {}});
    ASSERT_TRUE(missing.has_value());
    EXPECT_EQ(missing->rfind("cannot start kestrova-no-such-tool: ", 0), 0u) << *missing;
}

TEST(DetachedProgramTest, PassesEveryArgumentAsOneWordAndDoesNotWait) {
    const fs::path tools = test::make_scratch_dir("tools");
    const fs::path record = tools / "arguments.txt";
    // Writes its arguments, then lingers: the call must return while the
    // tool still runs.
    const fs::path tool = test::copy_helper_as(tools, "compare tool.exe");

    const fs::path first = L"C:\\backup copy\\a b;%x% \"q\".txt";
    const fs::path second = L"C:\\current\\caf\u00e9 \u2603\\";
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(start_detached(tool, {"record", record, first, second}), std::nullopt);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(4));
    const std::string expected = path_to_utf8(first) + "\n" + path_to_utf8(second) + "\n";
    EXPECT_TRUE(test::record_comes_to_hold(record, expected));

    const auto missing = start_detached(tools / "no-such-tool.exe", {first});
    ASSERT_TRUE(missing.has_value());
    EXPECT_NE(missing->find("no-such-tool"), std::string::npos) << *missing;
}

TEST(TemporaryFolderTest, MakesFoldersThatOnlyTheUserCanEnter) {
    const test::ScopedEnvironment tmp("TMP", test::make_scratch_dir("tmp"));
    const auto made = make_temporary_folder("kestrova_compare_");
    ASSERT_TRUE(made.ok()) << made.error;

    PSID owner = nullptr;
    PACL access = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // owner and access point into the descriptor, so whatever is needed from them must be read
    // before it is freed.
    ASSERT_EQ(::GetNamedSecurityInfoW(made.folder.c_str(), SE_FILE_OBJECT,
                                      OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                      &owner, nullptr, &access, nullptr, &descriptor),
              static_cast<DWORD>(ERROR_SUCCESS));
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ::GetSecurityDescriptorControl(descriptor, &control, &revision);
    const bool protected_list = (control & SE_DACL_PROTECTED) != 0;
    // A null access list lets everyone in. Counting it as 0 entries makes the check for exactly
    // one entry fail.
    const DWORD entries = access != nullptr ? access->AceCount : 0;
    ACCESS_ALLOWED_ACE* entry = nullptr;
    // The count is tested first, so GetAce is not called on a null list. The type has to be known
    // before SidStart is read, as other kinds of entry may be laid out differently.
    const bool allowed = entries == 1 && ::GetAce(access, 0, reinterpret_cast<void**>(&entry)) &&
                         entry->Header.AceType == ACCESS_ALLOWED_ACE_TYPE;
    std::string error;
    const std::wstring user = win32::current_user_sid(error);
    wchar_t* grantee = nullptr;
    if (allowed) {
        ::ConvertSidToStringSidW(reinterpret_cast<PSID>(&entry->SidStart), &grantee);
    }
    // Copied here because both the text and the descriptor are freed next. Without an allowing
    // entry it stays empty.
    const std::wstring granted_to = grantee != nullptr ? grantee : L"";
    ::LocalFree(grantee);
    ::LocalFree(descriptor);

    // Skips only under Wine and only when both signs of the private list are absent; in all other
    // cases the checks below decide.
    if (!protected_list && entries != 1 && test::running_under_wine()) {
        GTEST_SKIP() << test::wine_difference(
            "folders do not keep the access list they are created with");
    }
    EXPECT_TRUE(protected_list) << "inherits nothing from the temporary folder";
    EXPECT_EQ(entries, 1u);
    EXPECT_TRUE(allowed);
    EXPECT_EQ(granted_to, user);
}

TEST(TemporaryFolderTest, RemovingATreeNeverFollowsAJunctionOutOfIt) {
    const fs::path outside = test::make_scratch_dir("outside");
    test::write_file(outside / "keep.txt", "keep");
    const fs::path folder = test::make_scratch_dir("compare");
    test::write_file(folder / "sub" / "copy.txt", "x");
    // The junction leads to a folder outside the tree, so a removal that went down into it would
    // delete keep.txt.
    if (const std::string why = test::make_junction(folder / "sub" / "link", outside);
        !why.empty()) {
        GTEST_SKIP() << why;
    }
    EXPECT_EQ(remove_folder_tree(folder), std::nullopt);
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_EQ(test::read_file(outside / "keep.txt"), "keep");
}

TEST(TemporaryFolderTest, RemovingATreeRemovesReadOnlyFilesAndLongNames) {
    const fs::path folder = test::make_scratch_dir("compare");
    const fs::path deep = test::make_long_folder(folder);
    test::write_file(test::extended(deep / L"copy \u2603.txt"), "x");
    test::write_file(folder / "read-only.txt", "y");
    // DeleteFileW refuses a file with this attribute, so the removal has to deal with it before
    // the folder can go.
    ASSERT_TRUE(::SetFileAttributesW((folder / "read-only.txt").c_str(), FILE_ATTRIBUTE_READONLY));

    EXPECT_EQ(remove_folder_tree(folder), std::nullopt);
    EXPECT_FALSE(fs::exists(folder));
}

}  // namespace
}  // namespace kestrova::platform
