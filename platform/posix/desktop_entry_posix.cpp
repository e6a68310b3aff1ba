#include "platform/posix/desktop_entry.h"

namespace kestrova::platform {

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
    std::string value;
    value.reserve(quoted.size() + 8);
    for (const char character : quoted) {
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
                value += "%%";
                break;
            default:
                value += character;
        }
    }
    return value;
}

}  // namespace kestrova::platform
