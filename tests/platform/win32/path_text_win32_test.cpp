#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/path_text.h"
#include "tests/support/test_environment.h"

namespace kestrova::platform {
namespace {

namespace fs = std::filesystem;

struct Spelling {
    std::string utf8;
    std::wstring utf16;
};

// Names outside every ANSI code page but the Unicode ones: a conversion
// through the code page would turn them into question marks.
const Spelling kSpellings[] = {
    {"\xc3\xbc\xe5\x90\x8d", L"\u00fc\u540d"},                    // "ü名"
    {"\xce\x94", L"\u0394"},                                      // "Δ"
    {"\xf0\x9f\x93\x81 folder", L"\U0001F4C1 folder"},            // a surrogate pair
    {"C:\\Daten\\\xce\x94\\b.txt", L"C:\\Daten\\\u0394\\b.txt"},  // separators kept
};

TEST(PathText, IsUtf8OfTheNativeUtf16) {
    for (const Spelling& spelling : kSpellings) {
        EXPECT_EQ(path_from_utf8(spelling.utf8).native(), spelling.utf16) << spelling.utf8;
        EXPECT_EQ(path_to_utf8(fs::path(spelling.utf16)), spelling.utf8) << spelling.utf8;
    }
}

// A file the Windows API makes under its UTF-16 name is the file the UTF-8
// text names.
TEST(PathText, NamesTheFileTheWindowsApiMade) {
    const fs::path folder = test::make_scratch_dir("path-text-win32");
    for (const Spelling& spelling : {kSpellings[0], kSpellings[1], kSpellings[2]}) {
        const std::wstring file = folder.native() + L"\\" + spelling.utf16;
        const HANDLE handle = ::CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                            FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(handle, INVALID_HANDLE_VALUE) << spelling.utf8;
        ::CloseHandle(handle);
        EXPECT_TRUE(fs::exists(folder / path_from_utf8(spelling.utf8))) << spelling.utf8;
        EXPECT_EQ(path_to_utf8(fs::path(file).filename()), spelling.utf8);
    }
}

}  // namespace
}  // namespace kestrova::platform
