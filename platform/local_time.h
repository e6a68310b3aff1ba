#pragma once

// The local time of an instant, with the time-zone rules (daylight saving
// included) in force at that instant: the thread-safe form of the C
// library's localtime, which each system spells differently.

#include <ctime>

namespace kestrova::platform {

// Fills `local` with the local time of `instant` and answers true; answers
// false when the system cannot compute it (a year beyond the range of
// std::tm; on Windows also an instant before 1970 or after the year 3000).
bool local_time(std::time_t instant, std::tm& local);

}  // namespace kestrova::platform
