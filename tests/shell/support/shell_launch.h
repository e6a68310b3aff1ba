#pragma once

// Starting a shell entry the way its file manager or desktop does: a desktop
// entry's Exec read by the freedesktop.org rules (string escapes, quoting,
// field codes), a Nemo action's Exec expanded as Nemo expands it and split
// as GLib's g_shell_parse_argv splits it, and a program run in a given
// folder. Anything these rules forbid or leave undefined fails the test, so
// an entry that only works by luck does not pass.

#include <QProcessEnvironment>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/desktop_key_file.h"

namespace kestrova::test {

// The command (program and arguments) that the Exec key of `group` in a
// desktop entry starts for `file` (nothing: started without a file): the
// quoting undone, then %f %F %u %U, %i, %c, %k and "%%" expanded, the
// deprecated field codes dropped.
std::vector<std::string> desktop_entry_command(const KeyFile& entry, const std::string& group,
                                               const std::optional<std::string>& file);

// The command that Nemo starts for an action with `file` selected (nothing:
// a background click): its tokens expanded from the first "%" on until one
// is not a token, the paths quoted as the action's Quote key says, and the
// line split into words.
std::vector<std::string> nemo_action_command(const KeyFile& action,
                                             const std::optional<std::string>& file);

// A command line split as g_shell_parse_argv splits it, which is how a
// UNIX98 /bin/sh splits it without expansions: single quotes, double quotes
// (where a backslash escapes $ ` " \ and a line break), backslash escapes,
// comments. A character that the shell would treat specially outside quotes
// fails the test.
std::vector<std::string> shell_words(std::string_view line);

// Runs `command` in `folder` with `environment` and waits for it to end:
// its exit code, or nothing when it did not end normally.
std::optional<int> run_command(const std::vector<std::string>& command,
                               const std::filesystem::path& folder,
                               const QProcessEnvironment& environment);

}  // namespace kestrova::test
