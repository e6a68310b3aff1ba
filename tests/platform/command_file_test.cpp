#include "platform/command_file.h"

#include <gtest/gtest.h>

#include <iterator>
#include <optional>
#include <string>

#include "platform/path_text.h"
#include "tests/support/test_environment.h"

namespace kestrova::platform {
namespace {

TEST(CommandFile, WritesTheRequestBytesExactlyAndLeavesNoTemporaryFile) {
    const auto folder = test::make_scratch_dir("runtime");
    // Spaces, a Windows drive colon, UTF-8 beyond any code page, and bytes
    // that are not valid UTF-8.
    const std::string paths[] = {"/some dir/x.txt", "C:\\Users\\a\\report.docx",
                                 "C:\\Daten\\caf\xc3\xa9 \xe2\x98\x83 \xe6\x97\xa5.txt",
                                 std::string("/data/caf\xe9 \xff.txt")};
    // All four requests go to the same folder, so each write after the first also has to replace
    // the command file already there.
    for (const auto& path : paths) {
        ASSERT_TRUE(write_view_versions_request(folder, path).ok());
        EXPECT_EQ(test::read_file(command_file_path(folder)), "view-versions:" + path);
    }
    // Only the command file is left behind, no temporary file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
}

TEST(CommandFile, WriteFailureIsReported) {
    const auto scratch = test::make_scratch_dir("runtime");
    // An ordinary file used as the folder makes the write fail because nothing can be created
    // below it.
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
    const std::string name("C:\\Daten\\caf\xc3\xa9 \xe2\x98\x83.txt");
    ASSERT_TRUE(write_view_versions_request(folder, name).ok());

    const auto taken = take_command(folder);
    EXPECT_TRUE(taken.ok()) << taken.error;
    EXPECT_TRUE(taken.present);
    ASSERT_TRUE(taken.view_versions.has_value());
    EXPECT_EQ(path_to_utf8(*taken.view_versions), name);
    EXPECT_TRUE(std::filesystem::is_empty(folder));

    const auto nothing = take_command(folder);
    EXPECT_FALSE(nothing.present);
    EXPECT_TRUE(nothing.ok());
    EXPECT_FALSE(take_command(folder / "missing").present);
}

// Blanks and line ends around the request are dropped, but those inside the path stay. Only the
// first colon ends the keyword, so "view-versions:/x:y" gives "/x:y". The keyword is
// case-sensitive.
TEST(CommandFile, ContentRules) {
    struct Case {
        std::string content;
        // Empty when the content is no view-versions request. "view-versions:" alone is one, with
        // an empty path, so it gives a value of "" instead.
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
        // Unknown or blank content is deleted too; otherwise the same text would be found again on
        // the next take.
        EXPECT_FALSE(std::filesystem::exists(command_file_path(folder))) << c.content;
        if (c.path) {
            ASSERT_TRUE(taken.view_versions.has_value()) << c.content;
            EXPECT_EQ(taken.view_versions->string(), *c.path);
        } else {
            EXPECT_FALSE(taken.view_versions.has_value()) << c.content;
        }
    }
}

TEST(CommandFile, AFolderInItsPlaceIsRefusedAndCleared) {
    const auto folder = test::make_scratch_dir("runtime");
    std::filesystem::create_directory(command_file_path(folder));
    auto taken = take_command(folder);
    EXPECT_TRUE(taken.present);
    EXPECT_FALSE(taken.ok());
    EXPECT_FALSE(taken.view_versions.has_value());
    EXPECT_TRUE(std::filesystem::is_empty(folder)) << "a folder in its place is cleared too";

    // The cleared place must be usable again: a new request is written and taken as if the folder
    // had never been there.
    ASSERT_TRUE(write_view_versions_request(folder, "/after").ok());
    taken = take_command(folder);
    ASSERT_TRUE(taken.view_versions.has_value());
    EXPECT_EQ(taken.view_versions->string(), "/after");
}

}  // namespace
}  // namespace kestrova::platform
