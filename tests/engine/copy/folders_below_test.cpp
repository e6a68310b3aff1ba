// Folders made inside the backup only: below a folder that exists, one
// level at a time, never that folder itself or anything above it.

#include "engine/copy/folders_below.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "tests/support/test_environment.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;

// Masks off the file type and keeps the permission bits with setuid, setgid and sticky. If stat
// fails, the test is marked failed and the zeroed struct yields 0.
mode_t mode_of(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// Sets the umask for one scope. The umask belongs to the whole process, so it has to be put back
// before other code creates files.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(previous_); }
    // A copy would restore the old mask a second time, possibly in the middle of another scope.
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t previous_;
};

TEST(FoldersBelowTest, AMissingBaseIsNeverMadeNorAnythingBelowIt) {
    // An unmounted drive: its mount point is there, the backup root is not.
    const fs::path mount_point = test::make_scratch_dir("mount-point");
    const fs::path root = mount_point / "backups";
    struct Case {
        const char* name;
        fs::path base;
        fs::path folder;
    };
    const Case cases[] = {
        {"the root itself is missing", root, root / "2024-03-01" / "home"},
        {"the dated folder went with the drive", root / "2024-03-01",
         root / "2024-03-01" / "home" / "docs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(create_folders_below(c.base, c.folder), std::errc::no_such_file_or_directory);
        // Checking the mount point, one level above the root, also catches a root that was created
        // before the error came back.
        EXPECT_TRUE(fs::is_empty(mount_point)) << "nothing was made on the system disk";
    }
}

TEST(FoldersBelowTest, MakesEachMissingLevelAndRefusesPlacesOutsideTheBase) {
    const fs::path base = test::make_scratch_dir("base");
    // The result is an error code, so false means success.
    EXPECT_FALSE(create_folders_below(base, base / "a" / "b" / "c"));
    EXPECT_TRUE(fs::is_directory(base / "a" / "b" / "c"));
    EXPECT_FALSE(create_folders_below(base, base / "a" / "b")) << "all there already";
    EXPECT_FALSE(create_folders_below(base, base)) << "the base itself only exists";

    test::write_file(base / "file", "in the way");
    // Any error will do here, since a plain file stands where a folder is needed.
    EXPECT_TRUE(create_folders_below(base, base / "file" / "sub"));
    // The second path begins with the base but leaves it through "..", so comparing leading
    // components alone would let it in.
    for (const fs::path& outside : {base.parent_path() / "sibling", base / ".." / "sibling"}) {
        SCOPED_TRACE(outside.string());
        EXPECT_EQ(create_folders_below(base, outside), std::errc::invalid_argument);
    }
    EXPECT_FALSE(fs::exists(base.parent_path() / "sibling"));
}

TEST(FoldersBelowTest, AnOwnerOnlyFirstLevelIsPrivateWhateverTheUmask) {
    for (const mode_t mask : {mode_t{0}, mode_t{022}, mode_t{077}}) {
        SCOPED_TRACE(mask);
        const fs::path base = test::make_scratch_dir("root");
        {
            // The mask is restored at the closing brace, even when the assertion leaves the test
            // early.
            const ScopedUmask umask(mask);
            ASSERT_FALSE(create_folders_below(base, base / "2024-03-01" / "home" / "docs",
                                              FirstLevelAccess::owner_only));
        }
        // With mask 0 a plain mkdir would give 0777, so 0700 shows that the first level doesn't
        // rely on the umask. The level below follows it: mask 022 gives 0755.
        EXPECT_EQ(mode_of(base / "2024-03-01"), 0700u);
        // The folders below keep the process's default.
        EXPECT_EQ(mode_of(base / "2024-03-01" / "home"), 0777u & ~mask);
    }
}

}  // namespace
}  // namespace kestrova
