#include "platform/command_file.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "tests/support/test_environment.h"

namespace kestrova::platform {
namespace {

TEST(CommandFile, WritesTheRequestBytesExactlyAndPrivately) {
    const auto folder = test::make_scratch_dir("runtime");
    // Spaces, a Windows drive colon, and bytes that are not valid UTF-8.
    const std::string paths[] = {"/some dir/x.txt", "C:\\Users\\a\\report.docx",
                                 std::string("/data/caf\xe9 \xff.txt")};
    for (const auto& path : paths) {
        ASSERT_TRUE(write_view_versions_request(folder, path).ok());
        EXPECT_EQ(test::read_file(command_file_path(folder)), "view-versions:" + path);
    }
    struct stat info {};
    ASSERT_EQ(::stat(command_file_path(folder).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Only the command file is left behind, no temporary file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
}

TEST(CommandFile, ReplacesAPlantedLinkInsteadOfWritingThroughIt) {
    const auto folder = test::make_scratch_dir("runtime");
    const auto victim = test::make_scratch_dir("victim") / "precious.txt";
    test::write_file(victim, "keep me");
    std::filesystem::create_symlink(victim, command_file_path(folder));

    ASSERT_TRUE(write_view_versions_request(folder, "/x").ok());
    EXPECT_EQ(test::read_file(victim), "keep me");
    EXPECT_FALSE(std::filesystem::is_symlink(command_file_path(folder)));
    EXPECT_EQ(test::read_file(command_file_path(folder)), "view-versions:/x");
}

TEST(CommandFile, WriteFailureIsReported) {
    const auto scratch = test::make_scratch_dir("runtime");
    test::write_file(scratch / "file", "");
    // The folder is a file, and then a folder that does not exist.
    for (const auto& folder : {scratch / "file", scratch / "missing"}) {
        const auto result = write_view_versions_request(folder, "/x");
        EXPECT_FALSE(result.ok());
        EXPECT_FALSE(result.error.empty());
    }
}

TEST(CommandFile, TakeReadsAndDeletesTheRequest) {
    const auto folder = test::make_scratch_dir("runtime");
    const std::string odd_bytes("/data/caf\xe9.txt");
    ASSERT_TRUE(write_view_versions_request(folder, odd_bytes).ok());

    const auto taken = take_command(folder);
    EXPECT_TRUE(taken.ok()) << taken.error;
    EXPECT_TRUE(taken.present);
    ASSERT_TRUE(taken.view_versions.has_value());
    EXPECT_EQ(taken.view_versions->native(), odd_bytes);
    EXPECT_TRUE(std::filesystem::is_empty(folder));

    const auto nothing = take_command(folder);
    EXPECT_FALSE(nothing.present);
    EXPECT_TRUE(nothing.ok());
}

TEST(CommandFile, ContentRules) {
    struct Case {
        std::string content;
        std::optional<std::string> path;
    };
    const Case cases[] = {
        {"view-versions:C:\\Users\\a\\report.docx", "C:\\Users\\a\\report.docx"},
        {"  view-versions:/a b/c.txt\r\n", "/a b/c.txt"},
        {"view-versions:", ""},
        {"view-versions:/x:y", "/x:y"},
        {"", std::nullopt},
        {"\n", std::nullopt},
        {"VIEW-VERSIONS:/x", std::nullopt},
        {"open:/x", std::nullopt},
    };
    const auto folder = test::make_scratch_dir("runtime");
    for (const auto& c : cases) {
        test::write_file(command_file_path(folder), c.content);
        const auto taken = take_command(folder);
        EXPECT_TRUE(taken.present) << c.content;
        EXPECT_TRUE(taken.ok()) << c.content;
        EXPECT_FALSE(std::filesystem::exists(command_file_path(folder))) << c.content;
        if (c.path) {
            ASSERT_TRUE(taken.view_versions.has_value()) << c.content;
            EXPECT_EQ(taken.view_versions->string(), *c.path);
        } else {
            EXPECT_FALSE(taken.view_versions.has_value()) << c.content;
        }
    }
}

TEST(CommandFile, TakeRefusesWhatIsNotAPlainFileAndClearsIt) {
    const auto folder = test::make_scratch_dir("runtime");
    const auto victim = test::make_scratch_dir("victim") / "secret.txt";
    test::write_file(victim, "view-versions:/planted");
    std::filesystem::create_symlink(victim, command_file_path(folder));
    auto taken = take_command(folder);
    EXPECT_TRUE(taken.present);
    EXPECT_FALSE(taken.ok());
    EXPECT_FALSE(taken.view_versions.has_value());
    EXPECT_TRUE(std::filesystem::exists(victim));

    std::filesystem::create_directory(command_file_path(folder));
    taken = take_command(folder);
    EXPECT_FALSE(taken.ok());
    EXPECT_TRUE(std::filesystem::is_empty(folder)) << "a folder in its place is cleared too";

    ASSERT_TRUE(write_view_versions_request(folder, "/after").ok());
    taken = take_command(folder);
    ASSERT_TRUE(taken.view_versions.has_value());
    EXPECT_EQ(taken.view_versions->string(), "/after");
}

TEST(CommandFile, AFileThatCannotBeRemovedIsReadInPlaceAndStamped) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "mounting a read-only folder needs root";
    }
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        GTEST_SKIP() << "no mount namespace of our own: " << std::strerror(errno);
    }
    const auto folder = test::make_scratch_dir("runtime");
    ASSERT_EQ(::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=1m"), 0) << std::strerror(errno);
    ASSERT_TRUE(write_view_versions_request(folder, "/a/report.txt").ok());
    ASSERT_EQ(::mount("tmpfs", folder.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr), 0)
        << std::strerror(errno);

    const auto first = take_command(folder);
    const auto second = take_command(folder);
    ::umount2(folder.c_str(), MNT_DETACH);

    ASSERT_TRUE(first.ok()) << first.error;
    ASSERT_TRUE(first.view_versions.has_value());
    EXPECT_EQ(first.view_versions->string(), "/a/report.txt");
    ASSERT_TRUE(first.left_in_place.has_value());
    EXPECT_EQ(first.left_in_place->content, "view-versions:/a/report.txt");
    // The same file gives the same stamp, so a caller can tell it was seen.
    ASSERT_TRUE(second.left_in_place.has_value());
    EXPECT_EQ(*first.left_in_place, *second.left_in_place);
}

}  // namespace
}  // namespace kestrova::platform
