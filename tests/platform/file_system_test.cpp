#include "platform/file_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>

#include "tests/support/test_environment.h"

namespace kestrova::platform {
namespace {

namespace fs = std::filesystem;
using test::make_scratch_dir;
using test::write_file;

std::map<std::string, EntryType> listing_of(const fs::path& folder) {
    std::error_code error;
    std::map<std::string, EntryType> types;
    for (const DirectoryEntry& entry : list_directory(folder, error)) {
        types[entry.name.native()] = entry.type;
    }
    EXPECT_FALSE(error) << error.message();
    return types;
}

TEST(FileSystem, ListingReportsEachEntryTypeWithoutFollowingLinks) {
    const fs::path folder = make_scratch_dir("listing");
    write_file(folder / "plain.txt", "x");
    fs::create_directory(folder / "sub");
    fs::create_directory_symlink(folder / "sub", folder / "link-to-sub");
    fs::create_symlink(folder / "plain.txt", folder / "link-to-plain");
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);

    const std::map<std::string, EntryType> expected = {
        {"plain.txt", EntryType::regular},   {"sub", EntryType::directory},
        {"link-to-sub", EntryType::symlink}, {"link-to-plain", EntryType::symlink},
        {"pipe", EntryType::other},
    };
    // Some file systems do not fill in the type; "unknown" is then allowed.
    for (const auto& [name, type] : listing_of(folder)) {
        ASSERT_TRUE(expected.contains(name)) << name;
        if (type != EntryType::unknown) {
            EXPECT_EQ(type, expected.at(name)) << name;
        }
    }
    EXPECT_EQ(listing_of(folder).size(), expected.size());
}

TEST(FileSystem, ListingFailsForMissingFolderAndForAFile) {
    const fs::path folder = make_scratch_dir("listing-errors");
    write_file(folder / "file", "x");
    for (const fs::path& bad : {folder / "missing", folder / "file"}) {
        std::error_code error;
        EXPECT_TRUE(list_directory(bad, error).empty());
        EXPECT_TRUE(error) << bad;
    }
}

TEST(FileSystem, StatusFollowsLinksAndKeepsNanoseconds) {
    const fs::path folder = make_scratch_dir("status");
    write_file(folder / "data.bin", std::string(1234, 'x'));
    fs::create_symlink("data.bin", folder / "link");
    const timespec times[2] = {{0, UTIME_OMIT}, {1'709'284'500, 123'456'789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (folder / "data.bin").c_str(), times, 0), 0);

    for (const fs::path& path : {folder / "data.bin", folder / "link"}) {
        std::error_code error;
        const std::optional<FileStatus> status = file_status(path, error);
        ASSERT_TRUE(status) << error.message();
        EXPECT_EQ(status->type, EntryType::regular);
        EXPECT_EQ(status->size, 1234);
        EXPECT_EQ(status->modified_seconds, 1'709'284'500);
        EXPECT_EQ(status->modified_nanoseconds, 123'456'789);
    }
}

TEST(FileSystem, StatusFailsForDanglingAndLoopingLinks) {
    const fs::path folder = make_scratch_dir("status-errors");
    fs::create_symlink(folder / "nowhere", folder / "dangling");
    fs::create_symlink(folder / "loop-b", folder / "loop-a");
    fs::create_symlink(folder / "loop-a", folder / "loop-b");
    for (const fs::path& path : {folder / "dangling", folder / "loop-a"}) {
        std::error_code error;
        EXPECT_FALSE(file_status(path, error)) << path;
        EXPECT_TRUE(error) << path;
    }
}

TEST(FileSystem, ReparsePointIsTheSymbolicLinkTest) {
    const fs::path folder = make_scratch_dir("reparse");
    fs::create_directory(folder / "real");
    fs::create_directory_symlink(folder / "real", folder / "link");

    std::error_code error;
    EXPECT_FALSE(is_reparse_point(folder / "real", error));
    EXPECT_FALSE(error);
    EXPECT_TRUE(is_reparse_point(folder / "link", error));
    EXPECT_FALSE(error);
    EXPECT_FALSE(is_reparse_point(folder / "missing", error));
    EXPECT_TRUE(error);
}

TEST(FileSystem, PseudoFileSystemsAreRecognised) {
    std::error_code error;
    EXPECT_FALSE(is_pseudo_file_system(make_scratch_dir("pseudo"), error));
    EXPECT_FALSE(error);
    EXPECT_FALSE(is_pseudo_file_system("/", error));
    for (const char* pseudo : {"/proc", "/sys"}) {
        if (!fs::exists(fs::path(pseudo) / "self") && !fs::exists(fs::path(pseudo) / "kernel")) {
            continue;  // not mounted here
        }
        EXPECT_TRUE(is_pseudo_file_system(pseudo, error)) << pseudo;
    }
    EXPECT_FALSE(is_pseudo_file_system("/no/such/folder", error));
    EXPECT_TRUE(error);
}

TEST(FileSystem, PathTextKeepsEveryByte) {
    const std::string odd = std::string("a\xff\xfe b\nc\\d") + "\xc3\xa9";
    EXPECT_EQ(path_text(path_from_text(odd)), odd);
    EXPECT_EQ(path_text(fs::path("dir") / "file"), "dir/file");
}

TEST(FileSystem, ResolvedAbsoluteResolvesWhatExistsAndKeepsTheRest) {
    const fs::path folder = fs::canonical(make_scratch_dir("resolve"));
    fs::create_directory(folder / "real");
    fs::create_directory_symlink(folder / "real", folder / "link");

    EXPECT_EQ(resolved_absolute(folder / "link"), folder / "real");
    EXPECT_EQ(resolved_absolute(folder / "link" / "missing" / "deeper"),
              folder / "real" / "missing" / "deeper");
    EXPECT_EQ(resolved_absolute(folder / "gone" / ".." / "real" / ""), folder / "real");
    EXPECT_EQ(resolved_absolute(fs::path("/")), fs::path("/"));

    const fs::path previous = fs::current_path();
    fs::current_path(folder);
    EXPECT_EQ(resolved_absolute("link/x"), folder / "real" / "x");
    fs::current_path(previous);
}

}  // namespace
}  // namespace kestrova::platform
