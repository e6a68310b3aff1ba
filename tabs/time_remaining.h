#pragma once

// The line under the Backup tab's file progress bar: the bytes copied of
// the bytes to copy, and how long the rest takes at the pace of the copying
// so far ("12.40 GB of 40.10 GB, about 6 min left"). Every text of the line
// is here.

#include <QString>
#include <chrono>
#include <cstdint>

namespace kestrova {

// The line for `copied` of `total` bytes, `elapsed` after the copying began;
// the time left is the engine's estimate (`seconds_remaining`,
// engine/run/task_progress.h), which the command-line tool's progress
// shows too.
QString bytes_left_text(std::uint64_t copied, std::uint64_t total,
                        std::chrono::milliseconds elapsed);

// "about 6 min left" and its kin for a rest of `seconds`, rounded as far as
// an estimate deserves: to ten seconds, to the minute, above an hour to
// five minutes.
QString time_left_text(double seconds);

}  // namespace kestrova
