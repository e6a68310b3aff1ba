#pragma once

// What a backup run backed up, summed over its folders: the new and
// modified files and their size.

#include <cstdint>

namespace kestrova {

struct RunTotals {
    std::int64_t files = 0;
    std::int64_t bytes = 0;
};

}  // namespace kestrova
