#pragma once

// Waiting for a child process that a test killed or let finish.

#include <sys/types.h>

#include <fstream>
#include <string>

#include "tests/support/eventually.h"

namespace kestrova::test {

// True once `pid` names no live process (gone, or a zombie nobody reaped
// yet). Waits a generous while, since a killed process needs a moment.
inline bool process_gone(pid_t pid) {
    return eventually([pid] {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string pid_field, command, state;
        return !stat || !(stat >> pid_field >> command >> state) || state == "Z";
    });
}

}  // namespace kestrova::test
