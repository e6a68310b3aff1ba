#pragma once

// One argument written into a Windows command line so that the readers of
// it (CommandLineToArgvW and the C runtime) give it back unchanged: in
// double quotes when it is empty or holds a space or a tab; backslashes
// count only before a quote, so the ones before a quote, and before the
// closing quote, are doubled, and a quote inside gets one more. Plain text
// only, so it serves the wide command lines of program starts and the
// UTF-8 parameters of an elevated start alike, and is tested on every
// system.

#include <cstddef>
#include <string>
#include <string_view>

namespace kestrova::platform {

template <typename Char>
void append_windows_argument(std::basic_string<Char>& line, std::basic_string_view<Char> argument) {
    constexpr Char kQuote = '"';
    constexpr Char kBackslash = '\\';
    constexpr Char kBlanks[] = {' ', '\t', 0};
    const bool quoted = argument.empty() || argument.find_first_of(kBlanks) != argument.npos;
    if (quoted) {
        line += kQuote;
    }
    std::size_t backslashes = 0;
    for (const Char character : argument) {
        if (character == kBackslash) {
            ++backslashes;
            continue;
        }
        line.append(character == kQuote ? backslashes * 2 + 1 : backslashes, kBackslash);
        line += character;
        backslashes = 0;
    }
    if (quoted) {
        line.append(backslashes * 2, kBackslash);
        line += kQuote;
    } else {
        line.append(backslashes, kBackslash);
    }
}

}  // namespace kestrova::platform
