#include "platform/elevation.h"

namespace kestrova::platform {
namespace {

// One argument as the Windows command-line readers (CommandLineToArgvW and
// the C runtime) give it back: backslashes count only before a quote, so
// the ones before a quote, and before the closing quote, are doubled, and
// a quote inside is escaped by one more.
void append_argument(std::string& line, const std::string& argument) {
    const bool quoted = argument.empty() || argument.find_first_of(" \t") != std::string::npos;
    if (quoted) {
        line += '"';
    }
    std::size_t backslashes = 0;
    for (const char character : argument) {
        if (character == '\\') {
            ++backslashes;
            continue;
        }
        if (character == '"') {
            line.append(backslashes * 2 + 1, '\\');
        } else {
            line.append(backslashes, '\\');
        }
        line += character;
        backslashes = 0;
    }
    if (quoted) {
        line.append(backslashes * 2, '\\');
        line += '"';
    } else {
        line.append(backslashes, '\\');
    }
}

}  // namespace

std::string elevated_parameters(const std::vector<std::string>& arguments) {
    std::string line;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0) {
            line += ' ';
        }
        append_argument(line, arguments[i]);
    }
    return line;
}

}  // namespace kestrova::platform
