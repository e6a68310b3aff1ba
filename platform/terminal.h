#pragma once

// Whether a person watches the program's standard error: progress lines
// that rewrite themselves are written only to a terminal, never into a log
// file or a pipe.

namespace kestrova::platform {

bool standard_error_is_terminal();

}  // namespace kestrova::platform
