#pragma once

// The desktop whose words the program's texts use: where a screen names
// the system ("when Windows starts", "the C: drive", "Windows Explorer"),
// each desktop has a table of its own. Every table is compiled on every
// system, so that tests of one system check the texts of the other; the
// build gives the default.

namespace kestrova::platform {

enum class Desktop { windows, linux_desktop };

// The desktop this program was built for.
Desktop this_desktop();

}  // namespace kestrova::platform
