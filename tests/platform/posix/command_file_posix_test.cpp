/*
 * Covers how the request file behaves on a POSIX file system: its permissions, paths that are not
 * UTF-8, symbolic links at its name, and a folder that cannot be changed.
 * `write_view_versions_request` leaves a request in the folder and `take_command` reads and
 * removes it. Where removal is impossible, the result carries a stamp of the file instead.
 */
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/command_file.h"
#include "tests/support/test_environment.h"

namespace kestrova::platform {
namespace {

TEST(CommandFile, WritesTheRequestPrivately) {
    const auto folder = test::make_scratch_dir("runtime");
    ASSERT_TRUE(write_view_versions_request(folder, "/some dir/x.txt").ok());
    struct stat info {};
    ASSERT_EQ(::stat(command_file_path(folder).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(CommandFile, TakeKeepsBytesThatAreNotUtf8) {
    const auto folder = test::make_scratch_dir("runtime");
    const std::string odd_bytes("/data/caf\xe9.txt");
    ASSERT_TRUE(write_view_versions_request(folder, odd_bytes).ok());

    const auto taken = take_command(folder);
    EXPECT_TRUE(taken.ok()) << taken.error;
    ASSERT_TRUE(taken.view_versions.has_value());
    // The lone byte e9 is not valid UTF-8, so the native bytes are compared and not a converted
    // text.
    EXPECT_EQ(taken.view_versions->native(), odd_bytes);
    // Taking consumes the request: neither it nor a temporary file remains.
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST(CommandFile, ReplacesAPlantedLinkInsteadOfWritingThroughIt) {
    const auto folder = test::make_scratch_dir("runtime");
    const auto victim = test::make_scratch_dir("victim") / "precious.txt";
    test::write_file(victim, "keep me");
    // Opening this name for writing would follow the link and overwrite the victim's content.
    std::filesystem::create_symlink(victim, command_file_path(folder));

    ASSERT_TRUE(write_view_versions_request(folder, "/x").ok());
    EXPECT_EQ(test::read_file(victim), "keep me");
    EXPECT_FALSE(std::filesystem::is_symlink(command_file_path(folder)));
    // The file is the command word, a colon and the raw path, with no line end.
    EXPECT_EQ(test::read_file(command_file_path(folder)), "view-versions:/x");
}

TEST(CommandFile, TakeRefusesALinkAndClearsIt) {
    const auto folder = test::make_scratch_dir("runtime");
    const auto victim = test::make_scratch_dir("victim") / "secret.txt";
    // The content is a well-formed request, so the refusal can only come from the link.
    test::write_file(victim, "view-versions:/planted");
    std::filesystem::create_symlink(victim, command_file_path(folder));
    const auto taken = take_command(folder);
    // `present` stays true for a refused file, which sets it apart from a folder with no request.
    EXPECT_TRUE(taken.present);
    EXPECT_FALSE(taken.ok());
    EXPECT_FALSE(taken.view_versions.has_value());
    EXPECT_TRUE(std::filesystem::exists(victim));
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST(CommandFile, AFileThatCannotBeRemovedIsReadInPlaceAndStamped) {
    // Permission bits do not stop root from deleting, so a read-only mount has to make the removal
    // fail.
    if (::geteuid() != 0) {
        GTEST_SKIP() << "mounting a read-only folder needs root";
    }
    // The mounts below stay in a namespace of this process. Making the tree private keeps them
    // from spreading back to the system's own.
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        GTEST_SKIP() << "no mount namespace of our own: " << std::strerror(errno);
    }
    const auto folder = test::make_scratch_dir("runtime");
    ASSERT_EQ(::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=1m"), 0) << std::strerror(errno);
    // The request has to be written while the mount is still writable; the remount then freezes it
    // in place.
    ASSERT_TRUE(write_view_versions_request(folder, "/a/report.txt").ok());
    ASSERT_EQ(::mount("tmpfs", folder.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr), 0)
        << std::strerror(errno);

    // Both calls and the unmount come before the next assertion, because a failed `ASSERT` leaves
    // the test at once and the mount would stay.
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
