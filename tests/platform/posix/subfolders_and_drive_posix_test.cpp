// The subfolder listing of the folder tree and the system-drive test.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>
#include <string>

#include "platform/file_system.h"
#include "platform/system_drive.h"
#include "tests/support/test_environment.h"

namespace kestrova::platform {
namespace {

namespace fs = std::filesystem;
using test::make_scratch_dir;
using test::write_file;

// Collects the visited names in a set, so the order of the listing does not matter to the
// comparisons. The callback returns true to keep the visit going, and the error is left for the
// caller to check.
std::set<std::string> subfolders_of(const fs::path& folder, std::error_code& error) {
    std::set<std::string> names;
    visit_subfolders(
        folder,
        [&](std::string_view name) {
            names.emplace(name);
            return true;
        },
        error);
    return names;
}

TEST(Subfolders, FoldersAndLinksToFoldersOnly) {
    const fs::path folder = make_scratch_dir("subfolders");
    // The lone byte 0xE9 is not valid UTF-8, so the name only matches if it arrives as raw bytes,
    // without conversion.
    const std::string odd = "caf\xe9";
    fs::create_directories(folder / "plain");
    fs::create_directories(folder / ".dot");
    fs::create_directories(folder / odd);
    write_file(folder / "file", "x");
    // A relative target is resolved from the folder that holds the link, so this one leads to the
    // folder "plain" beside it.
    fs::create_directory_symlink("plain", folder / "link-to-folder");
    fs::create_symlink("file", folder / "link-to-file");
    fs::create_symlink("missing", folder / "dangling");
    // A link to itself cannot be resolved. It must be left out like the dangling one, without
    // making the whole listing fail.
    fs::create_symlink("loop", folder / "loop");
    ::mkfifo((folder / "fifo").c_str(), 0600);
    std::error_code error;
    // Hidden names are the caller's business; bytes arrive as they are.
    EXPECT_EQ(subfolders_of(folder, error),
              (std::set<std::string>{"plain", ".dot", odd, "link-to-folder"}));
    EXPECT_FALSE(error);
}

TEST(Subfolders, StopsWhenAskedAndReportsAFolderThatCannotBeListed) {
    const fs::path folder = make_scratch_dir("subfolders-stop");
    for (const char* name : {"a", "b", "c"}) {
        fs::create_directories(folder / name);
    }
    int visits = 0;
    std::error_code error;
    // The callback gives true on the first visit (1 < 2) and false on the second (2 < 2), so the
    // third folder is not reached. Stopping early is not an error.
    visit_subfolders(
        folder, [&](std::string_view) { return ++visits < 2; }, error);
    EXPECT_EQ(visits, 2);
    EXPECT_FALSE(error);

    write_file(folder / "file", "x");
    // An absent folder, a regular file and a path that runs through a regular file each have to
    // set the error, since an empty listing alone would look like an empty folder.
    for (const fs::path& bad : {folder / "missing", folder / "file", folder / "file" / "below"}) {
        EXPECT_TRUE(subfolders_of(bad, error).empty());
        EXPECT_TRUE(error) << bad;
    }
}

TEST(SystemDrive, RootAndLabel) {
    EXPECT_EQ(system_drive_root(), fs::path("/"));
    EXPECT_EQ(folder_tree_root_label("/"), "/ (File System)");
}

// A location shares the system drive when the nearest existing folder on
// its way lies on the file system of "/".
TEST(SystemDrive, JudgedByTheNearestExistingFolder) {
    struct stat root_status {};
    ASSERT_EQ(::stat("/", &root_status), 0);
    const fs::path scratch = make_scratch_dir("drive");
    struct stat scratch_status {};
    ASSERT_EQ(::stat(scratch.c_str(), &scratch_status), 0);
    // Where the scratch folder lives depends on the machine, so the expected answer is worked out
    // from the device numbers.
    const bool scratch_on_root = scratch_status.st_dev == root_status.st_dev;
    write_file(scratch / "file", "x");

    EXPECT_TRUE(is_on_system_drive("/"));
    EXPECT_EQ(is_on_system_drive(scratch), scratch_on_root);
    EXPECT_EQ(is_on_system_drive(scratch / "not" / "yet" / "made"), scratch_on_root);
    EXPECT_EQ(is_on_system_drive(scratch / "not" / ".." / "made/"), scratch_on_root);
    // "file" exists but is not a folder, so the search has to go on up to the scratch folder.
    EXPECT_EQ(is_on_system_drive(scratch / "file" / "below"), scratch_on_root);

    // Another file system: the kernel's proc, and tmpfs where it is mounted.
    for (const char* other : {"/proc", "/dev/shm", "/run"}) {
        struct stat status {};
        // A mount that is absent, or that shares the device of "/", cannot show the negative
        // answer and is passed over.
        if (::stat(other, &status) != 0 || status.st_dev == root_status.st_dev) {
            continue;
        }
        EXPECT_FALSE(is_on_system_drive(fs::path(other))) << other;
        EXPECT_FALSE(is_on_system_drive(fs::path(other) / "kestrova-no-such" / "backups")) << other;
    }
}

}  // namespace
}  // namespace kestrova::platform
