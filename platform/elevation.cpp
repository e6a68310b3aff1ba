/*
 * Joins arguments into one parameter line, leaving the quoting to append_windows_argument.
 */
#include "platform/elevation.h"

#include "platform/windows_arguments.h"

namespace kestrova::platform {

std::string elevated_parameters(const std::vector<std::string>& arguments) {
    std::string line;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        // Separating before each later argument leaves no trailing space; an empty list gives "".
        if (i > 0) {
            line += ' ';
        }
        append_windows_argument<char>(line, arguments[i]);
    }
    return line;
}

}  // namespace kestrova::platform
