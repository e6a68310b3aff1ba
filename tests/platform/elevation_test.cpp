#include "platform/elevation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrova::platform {
namespace {

// The rules are the Windows command line's (CommandLineToArgvW and the C
// runtime): backslashes are plain unless a quote follows them.
TEST(ElevatedParametersTest, EachArgumentReachesTheElevatedProgramIntact) {
    struct Case {
        std::vector<std::string> arguments;
        std::string parameters;
    };
    const Case cases[] = {
        {{}, ""},
        {{"--startup"}, "--startup"},
        {{"--view-versions", R"(C:\Users\me\report.docx)"},
         R"(--view-versions C:\Users\me\report.docx)"},
        // Spaces and tabs: in quotes.
        {{"--view-versions", R"(C:\My Files\a b.txt)"}, R"(--view-versions "C:\My Files\a b.txt")"},
        {{"tab\there"}, "\"tab\there\""},
        // An empty argument is kept as one.
        {{""}, R"("")"},
        {{"a", "", "b"}, R"(a "" b)"},
        // Quotes inside: escaped, in quotes or not.
        {{R"(say "hi")"}, R"("say \"hi\"")"},
        {{R"(a"b)"}, R"(a\"b)"},
        // Backslashes before a quote double, the quote gets one more.
        {{R"(a\\"b c)"}, R"("a\\\\\"b c")"},
        {{R"(a\\b)"}, R"(a\\b)"},
        // Trailing backslashes: plain without quotes, doubled before the
        // closing quote.
        {{R"(C:\dir\)"}, R"(C:\dir\)"},
        {{R"(C:\my dir\)"}, R"("C:\my dir\\")"},
        {{R"(C:\my dir\\)"}, R"("C:\my dir\\\\")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parameters);
        EXPECT_EQ(elevated_parameters(c.arguments), c.parameters);
    }
}

}  // namespace
}  // namespace kestrova::platform
