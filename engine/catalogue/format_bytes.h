#pragma once

#include <string>

namespace kestrova {

// A byte count for display: two decimals, a space and the unit (B, KB, MB,
// GB, TB, PB in steps of 1024), e.g. "0.00 B", "1.50 KB", "1024.00 KB".
std::string format_bytes(double bytes_size);

}  // namespace kestrova
