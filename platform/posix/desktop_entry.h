#pragma once

// Writing the values of a freedesktop.org desktop entry, as the autostart
// entry needs them.

#include <string>
#include <string_view>

namespace kestrova::platform {

// One argument of an Exec key, quoted: in double quotes, with '"', '`', '$'
// and '\' escaped by a backslash as the quoting rule asks, then encoded as a
// string value (every backslash doubled, line breaks and tabs written as
// escapes) and with "%" doubled, which is not a field code. Reading the key
// back by the desktop's rules gives `argument` again.
std::string desktop_exec_argument(std::string_view argument);

}  // namespace kestrova::platform
