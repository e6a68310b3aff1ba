#include <gtest/gtest.h>

#include <string>

#include "platform/command_file.h"
#include "platform/file_system.h"
#include "platform/path_text.h"
#include "tests/platform/win32/windows_test_support.h"
#include "tests/support/test_environment.h"

namespace kestrova::platform {
namespace {

namespace fs = std::filesystem;

// A symbolic link to a file, or the reason why none can be made here.
std::string make_file_link(const fs::path& link, const fs::path& target) {
    if (!::CreateSymbolicLinkW(link.c_str(), target.c_str(),
                               SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)) {
        return "no symbolic link can be made here: " + win32::last_error_text();
    }
    // The attributes are those of the link itself, not of its target, so this asks whether the
    // link exists.
    if (::GetFileAttributesW(link.c_str()) == INVALID_FILE_ATTRIBUTES) {
        return test::wine_difference("CreateSymbolicLinkW reports success but makes no link");
    }
    // An empty text means that the link was made.
    return {};
}

TEST(CommandFile, RoundTripsANonAsciiRequestInALongFolder) {
    const fs::path folder = test::make_long_folder(test::make_scratch_dir("runtime"));
    const std::string request = "C:\\Users\\Zo\xc3\xab\\\xe6\x97\xa5\xe6\x9c\xac \xe2\x98\x83.docx";
    ASSERT_TRUE(write_view_versions_request(folder, request).ok());
    EXPECT_EQ(test::read_file(test::extended(command_file_path(folder))),
              "view-versions:" + request);

    const auto taken = take_command(folder);
    ASSERT_TRUE(taken.ok()) << taken.error;
    ASSERT_TRUE(taken.view_versions.has_value());
    EXPECT_EQ(path_to_utf8(*taken.view_versions), request);
    EXPECT_EQ(taken.view_versions->native(), L"C:\\Users\\Zo\u00eb\\\u65e5\u672c \u2603.docx");
    std::error_code error;
    EXPECT_TRUE(list_directory_with_status(folder, error).empty());
    EXPECT_FALSE(error) << error.message();
}

TEST(CommandFile, ReplacesAPlantedLinkInsteadOfWritingThroughIt) {
    const auto folder = test::make_scratch_dir("runtime");
    const auto victim = test::make_scratch_dir("victim") / "precious.txt";
    test::write_file(victim, "keep me");
    if (const std::string why = make_file_link(command_file_path(folder), victim); !why.empty()) {
        GTEST_SKIP() << why;
    }
    ASSERT_TRUE(write_view_versions_request(folder, "C:\\x").ok());
    EXPECT_EQ(test::read_file(victim), "keep me");
    // With the bit clear, an ordinary file stands where the link was. A missing file would fail
    // too, because INVALID_FILE_ATTRIBUTES has every bit set.
    EXPECT_EQ(
        ::GetFileAttributesW(command_file_path(folder).c_str()) & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
    EXPECT_EQ(test::read_file(command_file_path(folder)), "view-versions:C:\\x");
}

TEST(CommandFile, TakeRefusesALinkAndClearsIt) {
    const auto folder = test::make_scratch_dir("runtime");
    const auto victim = test::make_scratch_dir("victim") / "secret.txt";
    // The target holds a well-formed request, so a take that followed the link would return it and
    // fail the test.
    test::write_file(victim, "view-versions:C:\\planted");
    if (const std::string why = make_file_link(command_file_path(folder), victim); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const auto taken = take_command(folder);
    // Something was there, but it was not usable: present and ok answer different questions.
    EXPECT_TRUE(taken.present);
    EXPECT_FALSE(taken.ok());
    EXPECT_FALSE(taken.view_versions.has_value());
    EXPECT_EQ(test::read_file(victim), "view-versions:C:\\planted");
    EXPECT_TRUE(fs::is_empty(folder));
}

TEST(CommandFile, AFileHeldOpenByAnotherProgramIsReadInPlaceAndStamped) {
    const auto folder = test::make_scratch_dir("runtime");
    ASSERT_TRUE(write_view_versions_request(folder, "C:\\a\\report.txt").ok());
    // Open for reading without letting anyone move or delete it, as an
    // editor or a virus scanner may.
    const HANDLE holder =
        ::CreateFileW(command_file_path(folder).c_str(), GENERIC_READ,
                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE) << win32::last_error_text();

    // The handle above was opened without FILE_SHARE_DELETE, so neither take can move or delete
    // the file. The request must be delivered all the same.
    const auto first = take_command(folder);
    const auto second = take_command(folder);
    ::CloseHandle(holder);

    ASSERT_TRUE(first.ok()) << first.error;
    ASSERT_TRUE(first.view_versions.has_value());
    EXPECT_EQ(first.view_versions->string(), "C:\\a\\report.txt");
    ASSERT_TRUE(first.left_in_place.has_value());
    EXPECT_EQ(first.left_in_place->content, "view-versions:C:\\a\\report.txt");
    // The same file gives the same stamp, so a caller can tell it was seen.
    ASSERT_TRUE(second.left_in_place.has_value());
    EXPECT_EQ(*first.left_in_place, *second.left_in_place);

    // Let go of, it is taken as usual.
    const auto third = take_command(folder);
    EXPECT_TRUE(third.view_versions.has_value());
    // An empty left_in_place goes with a file that was really removed, so there is nothing for the
    // caller to remember.
    EXPECT_FALSE(third.left_in_place.has_value());
    EXPECT_TRUE(fs::is_empty(folder));
}

}  // namespace
}  // namespace kestrova::platform
