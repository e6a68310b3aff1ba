#include "platform/file_system.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/path_text.h"
#include "tests/support/test_environment.h"

namespace kestrova::platform {
namespace {

namespace fs = std::filesystem;
using test::make_scratch_dir;
using test::write_file;

TEST(FileSystem, ListingFailsForMissingFolderAndForAFile) {
    const fs::path folder = make_scratch_dir("listing-errors");
    write_file(folder / "file", "x");
    for (const fs::path& bad : {folder / "missing", folder / "file"}) {
        std::error_code error;
        EXPECT_TRUE(list_directory_with_status(bad, error).empty());
        // An empty listing alone could also mean an empty folder; the error code is what tells the
        // two apart.
        EXPECT_TRUE(error) << bad;
    }
}

TEST(FileSystem, ListingGivesFilesWithTheirStatusAndFoldersWithout) {
    const fs::path folder = make_scratch_dir("listing");
    const std::string accented = "caf\xc3\xa9 \xe2\x98\x83 \xe6\x97\xa5.txt";
    write_file(folder / "plain.txt", std::string(1234, 'x'));
    write_file(folder / path_from_utf8(accented), "abc");
    write_file(folder / "empty", "");
    fs::create_directory(folder / "sub");

    std::error_code error;
    const std::vector<ListedEntry> listing = list_directory_with_status(folder, error);
    ASSERT_FALSE(error) << error.message();
    std::map<std::string, const ListedEntry*> by_name;
    for (const ListedEntry& entry : listing) {
        by_name[entry.name] = &entry;
    }
    ASSERT_EQ(by_name.size(), 4u);
    const std::map<std::string, std::int64_t> files = {
        {"plain.txt", 1234}, {accented, 3}, {"empty", 0}};
    for (const auto& [name, size] : files) {
        ASSERT_TRUE(by_name.contains(name)) << name;
        const ListedEntry& entry = *by_name.at(name);
        EXPECT_EQ(entry.type, EntryType::regular) << name;
        ASSERT_TRUE(entry.status.has_value()) << name;
        EXPECT_EQ(entry.status->size, size) << name;
    }
    ASSERT_TRUE(by_name.contains("sub"));
    EXPECT_EQ(by_name.at("sub")->type, EntryType::directory);
    EXPECT_FALSE(by_name.at("sub")->status.has_value());
}

TEST(FileSystem, StatusTellsFilesFromFoldersAndFailsForMissingOnes) {
    const fs::path folder = make_scratch_dir("status");
    write_file(folder / "data.bin", std::string(4321, 'x'));
    std::error_code error;
    const auto file = file_status(folder / "data.bin", error);
    ASSERT_TRUE(file) << error.message();
    EXPECT_EQ(file->type, EntryType::regular);
    EXPECT_EQ(file->size, 4321);

    const auto directory = file_status(folder, error);
    ASSERT_TRUE(directory) << error.message();
    EXPECT_EQ(directory->type, EntryType::directory);

    EXPECT_FALSE(file_status(folder / "missing", error));
    EXPECT_TRUE(error);
}

TEST(FileSystem, ResolvedAbsoluteNormalisesWhatDoesNotExist) {
    // Canonical first, so that a symbolic link above the scratch folder cannot make the expected
    // and the resolved paths differ.
    const fs::path folder = fs::canonical(make_scratch_dir("resolve"));
    fs::create_directory(folder / "real");
    EXPECT_EQ(resolved_absolute(folder / "real" / "missing" / "deeper"),
              folder / "real" / "missing" / "deeper");
    // "gone" does not exist, yet ".." still cancels it, and the empty last component's trailing
    // slash goes: gone/../real/ becomes real.
    EXPECT_EQ(resolved_absolute(folder / "gone" / ".." / "real" / ""), folder / "real");
}

}  // namespace
}  // namespace kestrova::platform
