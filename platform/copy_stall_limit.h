#pragma once

// How long the backup's built-in copy waits for a copy that has stopped
// growing before it gives the file up.

namespace kestrova::platform {

// 30 s on Windows, as long as the mirror tool that copies before it waits;
// 120 s elsewhere, where the built-in copy is the only one.
double default_copy_stall_seconds();

}  // namespace kestrova::platform
