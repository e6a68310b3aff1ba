#include <algorithm>

#include "platform/posix/desktop_entry.h"

namespace kestrova::platform {
namespace {

// The string escapes a reader undoes first; "%" only where it could start a
// field code.
std::string escaped(std::string_view text, bool double_percent) {
    std::string value;
    value.reserve(text.size() + 8);
    for (const char character : text) {
        switch (character) {
            case '\\':
                value += "\\\\";
                break;
            case '\n':
                value += "\\n";
                break;
            case '\t':
                value += "\\t";
                break;
            case '\r':
                value += "\\r";
                break;
            case '%':
                value += double_percent ? "%%" : "%";
                break;
            default:
                value += character;
        }
    }
    return value;
}

}  // namespace

// Plain ASCII ranges, independent of the locale. "%" is not among them, so `desktop_exec_word`
// sends "50%" through quoting, which writes "50%%" in double quotes.
bool is_plain_command_word(std::string_view word) {
    return !word.empty() && std::all_of(word.begin(), word.end(), [](char character) {
        return (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z') ||
               (character >= '0' && character <= '9') ||
               std::string_view("-_=./:,+@").find(character) != std::string_view::npos;
    });
}

// Traced for a$b: quoting gives "a\$b", and escaping doubles the backslash to "a\\$b", with the
// double quotes part of the result. A single backslash in `argument` ends up as four.
std::string desktop_exec_argument(std::string_view argument) {
    // The quoting rule first ...
    std::string quoted = "\"";
    for (const char character : argument) {
        if (character == '"' || character == '`' || character == '$' || character == '\\') {
            quoted += '\\';
        }
        quoted += character;
    }
    quoted += '"';
    // ... then the string value's escapes, which a reader undoes first.
    return escaped(quoted, true);
}

std::string desktop_exec_word(std::string_view word) {
    if (is_plain_command_word(word)) {
        return std::string(word);
    }
    return desktop_exec_argument(word);
}

std::string desktop_string_value(std::string_view value) {
    std::string text = escaped(value, false);
    // Only the outer spaces need this; inner ones stay. A value of one space becomes "\s" here,
    // ends in "s" and so is not replaced again below.
    if (!text.empty() && text.front() == ' ') {
        text.replace(0, 1, "\\s");
    }
    if (!text.empty() && text.back() == ' ') {
        text.replace(text.size() - 1, 1, "\\s");
    }
    return text;
}

}  // namespace kestrova::platform
