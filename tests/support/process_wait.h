#pragma once

// Waiting for a child process that a test killed or let finish.

#include <sys/types.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace kestrova::test {

// True once `pid` names no live process (gone, or a zombie nobody reaped
// yet). Waits a generous while, since a killed process needs a moment.
inline bool process_gone(pid_t pid) {
    using namespace std::chrono_literals;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string pid_field, command, state;
        if (!stat || !(stat >> pid_field >> command >> state) || state == "Z") {
            return true;
        }
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

}  // namespace kestrova::test
