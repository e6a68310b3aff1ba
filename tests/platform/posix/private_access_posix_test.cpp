// Owner-only access for the backup's folders and catalogue: exact modes
// whatever the umask, links never followed, other users' entries left alone.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "platform/private_access.h"
#include "tests/support/test_environment.h"

namespace kestrova::platform {
namespace {

namespace fs = std::filesystem;

// lstat reports a link's own mode instead of its target's. The mask keeps the set-id and sticky
// bits too, so a stray one fails the comparison.
mode_t mode_of(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

TEST(PrivateAccessTest, ANewFolderIsOwnerOnlyWhateverTheUmask) {
    // A mask of 0 would let surplus permissions through, while 0700 strips the owner's own: mkdir
    // with 0700 under it yields 0000. The mode therefore cannot be left to mkdir alone.
    for (const mode_t mask : {mode_t{0}, mode_t{022}, mode_t{0700}}) {
        SCOPED_TRACE(mask);
        const fs::path folder = test::make_scratch_dir("parent") / "2024-03-01";
        // The mask belongs to the whole process, so the parent folder is made before it changes,
        // and it is put back before the checks.
        const mode_t previous = ::umask(mask);
        std::error_code error;
        const bool made = create_private_folder(folder, error);
        ::umask(previous);
        EXPECT_TRUE(made);
        EXPECT_FALSE(error);
        EXPECT_EQ(mode_of(folder), 0700u);
    }
}

TEST(PrivateAccessTest, AnExistingFolderIsLeftAsItIsAndAMissingParentIsAnError) {
    const fs::path folder = test::make_scratch_dir("existing");
    fs::permissions(folder, fs::perms(0755));
    std::error_code error;
    // False without an error means that the folder was already there. The cases below return false
    // as well, but with an error.
    EXPECT_FALSE(create_private_folder(folder, error));
    EXPECT_FALSE(error);
    EXPECT_EQ(mode_of(folder), 0755u);

    // Two levels are missing, and the call does not create the upper one.
    EXPECT_FALSE(create_private_folder(folder / "gone" / "below", error));
    EXPECT_EQ(error, std::errc::no_such_file_or_directory);

    test::write_file(folder / "file", "x");
    EXPECT_FALSE(create_private_folder(folder / "file", error));
    EXPECT_TRUE(error) << "a file where the folder should be";
}

TEST(PrivateAccessTest, OwnEntriesBecomeOwnerOnlyAndLinksAreNotFollowed) {
    const fs::path scratch = test::make_scratch_dir("entries");
    const fs::path file = scratch / "kestrova.db";
    const fs::path folder = scratch / "2024-03-01";
    const fs::path target = scratch / "elsewhere.txt";
    const fs::path link = scratch / "kestrova.db.lock";
    test::write_file(file, "catalogue");
    test::write_file(target, "not ours to change");
    fs::create_directory(folder);
    fs::create_symlink(target, link);
    // The link is left out because fs::permissions follows links and would change the target.
    for (const fs::path& path : {file, folder, target}) {
        fs::permissions(path, fs::perms(0755));
    }

    EXPECT_TRUE(make_private_if_owned(file));
    EXPECT_TRUE(make_private_if_owned(folder));
    EXPECT_FALSE(make_private_if_owned(link));
    EXPECT_FALSE(make_private_if_owned(scratch / "missing"));
    // From the same 0755 the file ends at 0600 and the folder at 0700, since a folder needs its
    // execute bit to be entered.
    EXPECT_EQ(mode_of(file), 0600u);
    EXPECT_EQ(mode_of(folder), 0700u);
    EXPECT_EQ(mode_of(target), 0755u);
}

// Root could change the mode of this file, so the refusal has to come from comparing owners and
// not from a failed system call.
TEST(PrivateAccessTest, AnotherUsersEntryIsLeftAlone) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "giving a file to another user needs root";
    }
    const fs::path file = test::make_scratch_dir("others") / "kestrova.db";
    test::write_file(file, "someone else's catalogue");
    fs::permissions(file, fs::perms(0644));
    ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
    EXPECT_FALSE(make_private_if_owned(file));
    EXPECT_EQ(mode_of(file), 0644u);
}

}  // namespace
}  // namespace kestrova::platform
