#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/durability.h"
#include "platform/file_system.h"
#include "platform/path_text.h"
#include "tests/platform/win32/windows_test_support.h"
#include "tests/support/test_environment.h"

namespace kestrova::platform {
namespace {

namespace fs = std::filesystem;

constexpr DWORD kPinned = 0x80000;     // FILE_ATTRIBUTE_PINNED
constexpr DWORD kUnpinned = 0x100000;  // FILE_ATTRIBUTE_UNPINNED

struct Attributes {
    DWORD bits;
    const char* name;
};

// What the scan reads of a folder and a file that carry `attributes`: the
// folder is walked (not a reparse point) and listed as a folder, the file
// listed as a plain file with its size.
void expect_walked(const fs::path& folder, const Attributes& attributes) {
    SCOPED_TRACE(attributes.name);
    const fs::path inner = folder / attributes.name;
    fs::create_directory(inner);
    test::write_file(folder / (std::string(attributes.name) + ".txt"), "12345");
    // The attributes go on after the five bytes are written, because a read-only file could no
    // longer be opened for writing.
    for (const fs::path& entry : {inner, folder / (std::string(attributes.name) + ".txt")}) {
        ASSERT_TRUE(::SetFileAttributesW(entry.c_str(), attributes.bits))
            << win32::last_error_text();
    }
    std::error_code error;
    // The result is false for a failed query as well (see the missing path in the reparse-point
    // test), so the error has to be checked with it.
    EXPECT_FALSE(is_reparse_point(inner, error));
    EXPECT_FALSE(error) << error.message();

    const auto listing = list_directory_with_status(folder, error);
    ASSERT_FALSE(error) << error.message();
    // The pointers refer into `listing`, which must outlive the map. Entries are looked up by
    // name, not counted, since the callers run several cases in one folder and earlier entries are
    // still there.
    std::map<std::string, const ListedEntry*> by_name;
    for (const auto& entry : listing) {
        by_name[entry.name] = &entry;
    }
    ASSERT_TRUE(by_name.contains(attributes.name));
    EXPECT_EQ(by_name.at(attributes.name)->type, EntryType::directory);
    const std::string file = std::string(attributes.name) + ".txt";
    ASSERT_TRUE(by_name.contains(file));
    EXPECT_EQ(by_name.at(file)->type, EntryType::regular);
    ASSERT_TRUE(by_name.at(file)->status.has_value());
    EXPECT_EQ(by_name.at(file)->status->size, 5);
}

// Attributes that `entry` does not keep after setting them.
std::string not_kept(const fs::path& entry, DWORD bits) {
    ::SetFileAttributesW(entry.c_str(), bits);
    // The attributes are read back because a file system can drop one. Only the requested bits are
    // compared, so extra ones such as the archive bit do not matter.
    const DWORD kept = ::GetFileAttributesW(entry.c_str());
    return (kept & bits) == bits ? std::string() : "0x" + std::to_string(bits & ~kept);
}

TEST(FileSystem, HiddenSystemAndReadOnlyFoldersAreWalked) {
    const fs::path folder = test::make_scratch_dir("attributes");
    const Attributes cases[] = {
        {FILE_ATTRIBUTE_HIDDEN, "hidden"},
        {FILE_ATTRIBUTE_SYSTEM, "system"},
        {FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, "hidden-system"},
        {FILE_ATTRIBUTE_READONLY, "read-only"},
        {FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED, "archive-unindexed"},
    };
    // A case's name is also the name of its folder and file, so the names within one table must
    // differ.
    for (const auto& attributes : cases) {
        expect_walked(folder, attributes);
    }
}

// A synchronised cloud folder marks its entries offline, pinned or
// unpinned; only a placeholder that is a reparse point is skipped, and
// that is the reparse-point case below.
TEST(FileSystem, CloudStateAttributesAloneDoNotStopTheWalk) {
    const fs::path folder = test::make_scratch_dir("cloud");
    const Attributes cases[] = {
        {FILE_ATTRIBUTE_OFFLINE, "offline"},
        {kPinned, "pinned"},
        {kUnpinned, "unpinned"},
    };
    if (test::running_under_wine()) {
        fs::create_directory(folder / "probe");
        // Offline alone is probed, and losing it skips all three cases. The probe folder stays
        // behind without harm, since expect_walked looks its entries up by name.
        const std::string dropped = not_kept(folder / "probe", FILE_ATTRIBUTE_OFFLINE);
        if (!dropped.empty()) {
            GTEST_SKIP() << test::wine_difference(
                "it keeps only the read-only, hidden, system and archive attributes (offline, "
                "pinned and unpinned are dropped)");
        }
    }
    for (const auto& attributes : cases) {
        expect_walked(folder, attributes);
    }
}

// A folder link: a junction made here, or under Wine, which cannot make one,
// the Unix symbolic link that the build put beside the tests; Wine shows it
// as a reparse point, as Windows shows a junction.
fs::path folder_link(std::string& why_not) {
    // The result is either a link with `why_not` empty, or an empty path with the reason in
    // `why_not`. The caller relies on this pairing to decide whether to skip.
    const fs::path folder = test::make_scratch_dir("reparse");
    fs::create_directory(folder / "real");
    why_not = test::make_junction(folder / "junction", folder / "real");
    if (why_not.empty()) {
        return folder / "junction";
    }
    const fs::path fixture = test::this_program().parent_path() / "wine-fixtures" / "link";
    if (test::running_under_wine() &&
        (::GetFileAttributesW(fixture.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        // Clears the reason left by the failed junction, as the fixture replaces it.
        why_not.clear();
        return fixture;
    }
    return {};
}

TEST(FileSystem, ReparsePointsAreSkippedWhateverElseIsSet) {
    std::string why_not;
    const fs::path link = folder_link(why_not);
    if (link.empty()) {
        GTEST_SKIP() << why_not;
    }
    std::error_code error;
    EXPECT_TRUE(is_reparse_point(link, error));
    EXPECT_FALSE(error) << error.message();

    const auto listing = list_directory_with_status(link.parent_path(), error);
    ASSERT_FALSE(error) << error.message();
    const ListedEntry* listed = nullptr;
    for (const auto& entry : listing) {
        if (entry.name == path_to_utf8(link.filename())) {
            listed = &entry;
        }
    }
    ASSERT_NE(listed, nullptr);
    EXPECT_EQ(listed->type, EntryType::symlink);
    ASSERT_TRUE(listed->status.has_value()) << listed->status_error.message();
    EXPECT_EQ(listed->status->type, EntryType::directory) << "the status follows the link";

    // Hidden as well: still a reparse point (the fixture is shared, so only
    // a junction of our own is changed).
    if (link.filename() == "junction") {
        ASSERT_TRUE(::SetFileAttributesW(
            link.c_str(), ::GetFileAttributesW(link.c_str()) | FILE_ATTRIBUTE_HIDDEN));
        EXPECT_TRUE(is_reparse_point(link, error));
    }
    EXPECT_FALSE(is_reparse_point(test::make_scratch_dir("plain"), error));
    EXPECT_FALSE(is_reparse_point(link.parent_path() / "missing", error));
    EXPECT_TRUE(error);
}

TEST(FileSystem, ModificationTimesKeepEveryTickOfTheFileSystem) {
    const fs::path file = test::make_scratch_dir("times") / "data.bin";
    test::write_file(file, std::string(1234, 'x'));
    // 2024-03-01 09:15:00.1234567 UTC in 100-nanosecond ticks since 1601.
    const std::uint64_t ticks = (1'709'284'500ULL + 11'644'473'600ULL) * 10'000'000ULL + 1'234'567;
    // FILETIME holds the low 32 bits first, then the high 32 bits.
    FILETIME time{static_cast<DWORD>(ticks & 0xffffffff), static_cast<DWORD>(ticks >> 32)};
    // The right to write attributes is all that SetFileTime needs, so the file's data is not
    // opened for writing.
    const HANDLE handle =
        ::CreateFileW(file.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(::SetFileTime(handle, nullptr, nullptr, &time));
    ::CloseHandle(handle);

    std::error_code error;
    const auto status = file_status(file, error);
    ASSERT_TRUE(status) << error.message();
    EXPECT_EQ(status->modified_seconds, 1'709'284'500);
    EXPECT_EQ(status->modified_nanoseconds, 123'456'700);
    // The listing gets its status by another call than file_status, so the same time is expected
    // from both.
    const auto listing = list_directory_with_status(file.parent_path(), error);
    ASSERT_EQ(listing.size(), 1u);
    ASSERT_TRUE(listing[0].status.has_value());
    EXPECT_EQ(listing[0].status->modified_seconds, 1'709'284'500);
    EXPECT_EQ(listing[0].status->modified_nanoseconds, 123'456'700);
}

TEST(FileSystem, LongNonAsciiPathsAreListedAndRead) {
    const fs::path folder = test::make_long_folder(test::make_scratch_dir("long"));
    const fs::path name = L"Bericht \u00fc\u00df \u2603.txt";
    test::write_file(test::extended(folder / name), "abc");
    std::error_code error;
    const auto listing = list_directory_with_status(folder, error);
    ASSERT_FALSE(error) << error.message();
    ASSERT_EQ(listing.size(), 1u);
    EXPECT_EQ(listing[0].name, path_to_utf8(name));
    ASSERT_TRUE(listing[0].status.has_value());
    EXPECT_EQ(listing[0].status->size, 3);
    const auto status = file_status(folder / name, error);
    ASSERT_TRUE(status) << error.message();
    EXPECT_EQ(status->size, 3);
    EXPECT_FALSE(is_reparse_point(folder, error));
    EXPECT_FALSE(error) << error.message();
}

TEST(FileSystem, NoPseudoFileSystemsOnWindows) {
    std::error_code error;
    EXPECT_FALSE(is_pseudo_file_system(test::make_scratch_dir("pseudo"), error));
    EXPECT_FALSE(error);
}

TEST(Durability, FlushesAFolderOrSaysWhyNot) {
    const fs::path folder = test::make_scratch_dir("flush");
    test::write_file(folder / "copy.bin", "x");
    const auto flushed = flush_file_system(folder);
    EXPECT_TRUE(flushed.ok) << flushed.error;
    // A folder that does not exist must give a failure with a text, not a silent success.
    const auto missing = flush_file_system(folder / "missing");
    EXPECT_FALSE(missing.ok);
    EXPECT_FALSE(missing.error.empty());
}

}  // namespace
}  // namespace kestrova::platform
