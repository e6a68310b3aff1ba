#include <gtest/gtest.h>

#include <string>

#include "platform/path_text.h"

namespace kestrova::platform {
namespace {

namespace fs = std::filesystem;

TEST(PathText, KeepsEveryByte) {
    const std::string odd = std::string("a\xff\xfe b\nc\\d") + "\xc3\xa9";
    EXPECT_EQ(path_to_utf8(path_from_utf8(odd)), odd);
    EXPECT_EQ(path_to_utf8(fs::path("dir") / "file"), "dir/file");
}

// The text is the path's own bytes both ways, valid UTF-8 or not.
TEST(PathText, IsTheNativeBytes) {
    for (const std::string& bytes :
         {std::string("\xc3\xbc\xe5\x90\x8d"), std::string("latin-1 \xfc"),
          std::string("\xed\xa0\x80 lone surrogate"), std::string("\x80\xbf")}) {
        EXPECT_EQ(path_from_utf8(bytes).native(), bytes);
        EXPECT_EQ(path_to_utf8(fs::path(bytes)), bytes);
    }
}

}  // namespace
}  // namespace kestrova::platform
