// The elevated start: its parameters read back by the system's own command
// line rules, and a start of the helper program through ShellExecuteW's
// "runas".

#include <gtest/gtest.h>
#include <windows.h>
// shellapi.h needs windows.h first.
#include <shellapi.h>

#include <string>
#include <vector>

#include "platform/elevation.h"
#include "platform/win32/windows_text.h"
#include "tests/platform/win32/windows_test_support.h"
#include "tests/support/eventually.h"
#include "tests/support/test_environment.h"

namespace kestrova::platform {
namespace {

namespace fs = std::filesystem;

// The arguments that CommandLineToArgvW reads from a program's name and
// `parameters`, without the name.
std::vector<std::string> read_back(const std::string& parameters) {
    // CommandLineToArgvW reads the first word by the rules for a program name, where a backslash
    // escapes nothing. A plain name in front makes all of `parameters` fall under the argument
    // rules.
    const std::wstring line = L"program.exe " + win32::widen(parameters);
    int count = 0;
    wchar_t** words = ::CommandLineToArgvW(line.c_str(), &count);
    std::vector<std::string> arguments;
    // Index 0 is the made-up program name. `count` stays 0 when the call fails, so the loop is
    // then skipped.
    for (int i = 1; i < count; ++i) {
        arguments.push_back(win32::narrow(words[i]));
    }
    ::LocalFree(words);
    return arguments;
}

TEST(ElevationWin32Test, TheSystemReadsTheParametersBackIntact) {
    const std::vector<std::vector<std::string>> cases = {
        {"--startup"},
        {"--view-versions", R"(C:\My Files\a b.txt)"},
        {"", "a", ""},
        {R"(say "hi")", R"(a"b)", R"(a\\"b c)"},
        {R"(C:\dir\)", R"(C:\my dir\)", R"(C:\my dir\\)"},
        {"tab\there", "caf\xc3\xa9 \xe2\x98\x83"},
    };
    for (const auto& arguments : cases) {
        const std::string parameters = elevated_parameters(arguments);
        SCOPED_TRACE(parameters);
        EXPECT_EQ(read_back(parameters), arguments);
    }
}

TEST(ElevationWin32Test, AnElevatedStartReachesTheProgramWithItsArguments) {
    const fs::path record = test::make_scratch_dir("elevated") / L"arguments.txt";
    const std::vector<std::string> arguments = {"record", win32::narrow(record.native()),
                                                R"(C:\My Files\a b.txt)", R"(say "hi")", ""};
    ASSERT_EQ(start_elevated(test::helper_program(), arguments), std::nullopt);
    std::string expected;
    for (std::size_t i = 2; i < arguments.size(); ++i) {
        expected += arguments[i] + "\n";
    }
    EXPECT_TRUE(test::record_comes_to_hold(record, expected));
}

TEST(ElevationWin32Test, AFailedStartGivesTheSystemsDescription) {
    const fs::path missing = test::make_scratch_dir("elevated") / L"missing.exe";
    const auto error = start_elevated(missing, {});
    ASSERT_TRUE(error.has_value());
    EXPECT_FALSE(error->empty());
}

}  // namespace
}  // namespace kestrova::platform
