#pragma once

// Writing the values of a freedesktop.org desktop entry, as the autostart
// entry, the application-menu entry and the file managers' actions need
// them.

#include <filesystem>
#include <string>
#include <string_view>

namespace kestrova::platform {

// The icon of the entries is platform::desktop_icon_of (resource_folder.h).

// One argument of an Exec key, quoted: in double quotes, with '"', '`', '$'
// and '\' escaped by a backslash as the quoting rule asks, then encoded as a
// string value (every backslash doubled, line breaks and tabs written as
// escapes) and with "%" doubled, which is not a field code. Reading the key
// back by the desktop's rules gives `argument` again.
std::string desktop_exec_argument(std::string_view argument);

// True for a word that every reader of a command line (the shell, a
// desktop entry's Exec, a Nemo action) takes as it is: not empty, and only
// letters, digits and "-_=./:,+@", as in "--backup-and-shutdown".
bool is_plain_command_word(std::string_view word);

// One argument of an Exec key: a plain command word as it is, any other
// quoted as `desktop_exec_argument` quotes it.
std::string desktop_exec_word(std::string_view word);

// A value of type string (a path, an icon's file name) encoded as a desktop
// entry holds it: every backslash doubled, line breaks, tabs and carriage
// returns written as escapes, and a space at either end written as "\s",
// which a reader would otherwise drop. Reading it back gives `value` again.
std::string desktop_string_value(std::string_view value);

}  // namespace kestrova::platform
