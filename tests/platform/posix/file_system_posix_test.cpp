#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/path_text.h"
#include "tests/support/test_environment.h"

namespace kestrova::platform {
namespace {

namespace fs = std::filesystem;
using test::make_scratch_dir;
using test::write_file;

TEST(FileSystem, ListingWithStatusFollowsLinksFromTheListedFolder) {
    const fs::path folder = make_scratch_dir("listing-status");
    // The byte 0xff cannot occur in valid UTF-8 and the newline is legal in a POSIX name, so the
    // listing has to hand names over as raw bytes to match this key.
    const std::string odd = "odd-\xff\n name";
    write_file(folder / "plain.txt", std::string(1234, 'x'));
    write_file(folder / odd, "odd");
    fs::create_directory(folder / "sub");
    // Relative targets resolve against the listed folder, not the current one.
    fs::create_symlink("plain.txt", folder / "link-to-plain");
    fs::create_directory_symlink("sub", folder / "link-to-sub");
    fs::create_symlink("nowhere", folder / "dangling");
    // Creating a link does not look at its target, so loop-a can point at loop-b before that
    // exists. Following either one then goes round until the system gives up with an error.
    fs::create_symlink("loop-b", folder / "loop-a");
    fs::create_symlink("loop-a", folder / "loop-b");
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
    // The access time is left alone and just the modification time is set. Its nanoseconds use all
    // nine digits: a value cut to microseconds would read 123'456'000 and fail below.
    const timespec times[2] = {{0, UTIME_OMIT}, {1'709'284'500, 123'456'789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (folder / "plain.txt").c_str(), times, 0), 0);

    struct Expected {
        EntryType type;
        // Empty for two different reasons, told apart by status_error: "sub" and "pipe" get no
        // status without an error, while "dangling" and the loops get none because following them
        // failed.
        std::optional<EntryType> target;  // none: no status
        std::int64_t size = 0;            // for a regular target
        bool status_error = false;
    };
    const std::map<std::string, Expected> expected = {
        {"plain.txt", {EntryType::regular, EntryType::regular, 1234}},
        {odd, {EntryType::regular, EntryType::regular, 3}},
        {"sub", {EntryType::directory, std::nullopt}},
        {"link-to-plain", {EntryType::symlink, EntryType::regular, 1234}},
        {"link-to-sub", {EntryType::symlink, EntryType::directory}},
        {"dangling", {EntryType::symlink, std::nullopt, 0, true}},
        {"loop-a", {EntryType::symlink, std::nullopt, 0, true}},
        {"loop-b", {EntryType::symlink, std::nullopt, 0, true}},
        {"pipe", {EntryType::other, std::nullopt}},
    };

    std::error_code error;
    const std::vector<ListedEntry> listing = list_directory_with_status(folder, error);
    ASSERT_FALSE(error) << error.message();
    // The pointers refer into `listing`, which is const and outlives the map.
    std::map<std::string, const ListedEntry*> by_name;
    for (const ListedEntry& entry : listing) {
        by_name[entry.name] = &entry;
    }
    // Two entries with the same name would collapse into one key, so equal sizes rule out
    // duplicates. The next check, nine against nine, rules out extras such as "." and "..".
    ASSERT_EQ(by_name.size(), listing.size());
    ASSERT_EQ(by_name.size(), expected.size());
    for (const auto& [name, want] : expected) {
        ASSERT_TRUE(by_name.contains(name)) << name;
        const ListedEntry& got = *by_name.at(name);
        EXPECT_EQ(got.type, want.type) << name;
        EXPECT_EQ(bool(got.status_error), want.status_error) << name;
        // Fatal, because the lines below dereference both optionals.
        ASSERT_EQ(got.status.has_value(), want.target.has_value()) << name;
        if (!got.status) {
            continue;
        }
        EXPECT_EQ(got.status->type, *want.target) << name;
        // A folder's own size depends on the file system, so "link-to-sub" is checked for its type
        // alone.
        if (*want.target == EntryType::regular) {
            EXPECT_EQ(got.status->size, want.size) << name;
        }
    }
    // The link itself was made during the test and carries a current time, so finding the
    // 2024-style fixed value under its name proves that the time comes from the target.
    for (const char* name : {"plain.txt", "link-to-plain"}) {
        EXPECT_EQ(by_name.at(name)->status->modified_seconds, 1'709'284'500) << name;
        EXPECT_EQ(by_name.at(name)->status->modified_nanoseconds, 123'456'789) << name;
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

// Absolute targets keep relative resolution out of this test. A failure has to show twice: no
// status and a set error code.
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

// A false answer has two meanings here: the real folder gives false with no error, the missing
// path gives false with one. Callers have to look at the error code to tell them apart.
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
        // A mounted /proc has "self" and a mounted /sys has "kernel". An empty mount point has
        // neither and would count as an ordinary folder, so it is passed over.
        if (!fs::exists(fs::path(pseudo) / "self") && !fs::exists(fs::path(pseudo) / "kernel")) {
            continue;  // not mounted here
        }
        EXPECT_TRUE(is_pseudo_file_system(pseudo, error)) << pseudo;
    }
    EXPECT_FALSE(is_pseudo_file_system("/no/such/folder", error));
    EXPECT_TRUE(error);
}

TEST(FileSystem, ResolvedAbsoluteResolvesWhatExistsAndKeepsTheRest) {
    // Made canonical first: if the scratch root itself lay behind a link, the resolved results
    // would differ from the paths expected below.
    const fs::path folder = fs::canonical(make_scratch_dir("resolve"));
    fs::create_directory(folder / "real");
    fs::create_directory_symlink(folder / "real", folder / "link");

    EXPECT_EQ(resolved_absolute(folder / "link"), folder / "real");
    // "link" exists and becomes "real"; "missing/deeper" does not exist and is appended unchanged.
    EXPECT_EQ(resolved_absolute(folder / "link" / "missing" / "deeper"),
              folder / "real" / "missing" / "deeper");
    // "gone" does not exist, so ".." can cancel it by text alone, and the empty last part, a
    // trailing slash, is dropped: gone/../real/ becomes real.
    EXPECT_EQ(resolved_absolute(folder / "gone" / ".." / "real" / ""), folder / "real");
    EXPECT_EQ(resolved_absolute(fs::path("/")), fs::path("/"));

    // The current folder belongs to the whole process. The check before the restore is a non-fatal
    // EXPECT, so a mismatch still reaches the line that puts it back.
    const fs::path previous = fs::current_path();
    fs::current_path(folder);
    EXPECT_EQ(resolved_absolute("link/x"), folder / "real" / "x");
    fs::current_path(previous);
}

}  // namespace
}  // namespace kestrova::platform
