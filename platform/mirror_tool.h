#pragma once

// The mirror tool that the backup run hands its copies to before its own
// built-in copy.

namespace kestrova::platform {

// True where the system has the tool (`robocopy`, on Windows); elsewhere
// the run goes straight to the built-in copy.
bool mirror_tool_exists();

}  // namespace kestrova::platform
