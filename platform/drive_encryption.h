#pragma once

// The drive-encryption tool that the backup run asks whether its backup
// drive is encrypted and locked.

namespace kestrova::platform {

// True where the system has the tool (`manage-bde`, on Windows); elsewhere
// no drive is locked that way and nothing is asked.
bool drive_encryption_tool_exists();

}  // namespace kestrova::platform
