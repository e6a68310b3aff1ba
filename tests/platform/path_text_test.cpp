#include "platform/path_text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "tests/support/test_environment.h"

namespace kestrova::platform {
namespace {

namespace fs = std::filesystem;

// UTF-8 spellings, written as bytes so that the source file's encoding
// cannot change them.
const std::string kUmlautAndHan = "\xc3\xbc\xe5\x90\x8d";  // "ü名"
const std::string kDelta = "\xce\x94";                     // "Δ"
const std::string kFolderEmoji = "\xf0\x9f\x93\x81";       // U+1F4C1, beyond UTF-16's BMP

TEST(PathText, RoundTripsNamesBeyondAscii) {
    for (const std::string text :
         {"plain.txt", "caf\xc3\xa9", "\xe2\x98\x83 \xe6\x97\xa5\xe6\x9c\xac",
          "\xf0\x9f\x93\x81 folder"}) {
        EXPECT_EQ(path_to_utf8(path_from_utf8(text)), text);
    }
}

// A file made under the converted name is found again under the text of the
// name its folder lists: the conversion names the same file as the system.
TEST(PathText, NamesTheFileTheSystemLists) {
    const fs::path folder = test::make_scratch_dir("path-text");
    for (const std::string& name : {kUmlautAndHan, kDelta, kFolderEmoji,
                                    kDelta + " " + kFolderEmoji + " " + kUmlautAndHan + ".txt"}) {
        const fs::path file = folder / path_from_utf8(name);
        test::write_file(file, name);
        ASSERT_TRUE(fs::exists(file)) << name;
        bool listed = false;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            listed = listed || path_to_utf8(entry.path().filename()) == name;
        }
        EXPECT_TRUE(listed) << name;
        EXPECT_EQ(test::read_file(path_from_utf8(path_to_utf8(file))), name);
        fs::remove(file);
    }
}

// The separators split a path's text where the system's own paths split.
TEST(PathText, SeparatorsAreThoseOfTheSystemsPaths) {
    const std::string_view separators = path_separators();
    ASSERT_FALSE(separators.empty());
    EXPECT_EQ(separators.front(), static_cast<char>(fs::path::preferred_separator));
    for (const char candidate : std::string_view("/\\")) {
        const fs::path joined = path_from_utf8(std::string("dir") + candidate + "file");
        const bool separates = separators.find(candidate) != std::string_view::npos;
        EXPECT_EQ(joined.filename() == fs::path("file"), separates) << candidate;
    }
}

TEST(PathText, KeepsSeparatorsAndTheEmptyPath) {
    EXPECT_EQ(path_to_utf8(fs::path()), "");
    EXPECT_TRUE(path_from_utf8("").empty());
    const fs::path joined = fs::path("dir") / path_from_utf8(kDelta) / "file";
    EXPECT_EQ(path_from_utf8(path_to_utf8(joined)), joined);
    EXPECT_EQ(path_from_utf8(kDelta + "/" + kUmlautAndHan).filename(),
              path_from_utf8(kUmlautAndHan));
}

}  // namespace
}  // namespace kestrova::platform
