#pragma once

// Waiting in a test for something another thread or process brings about.

#include <chrono>
#include <thread>

namespace kestrova::test {

// True as soon as `done()` is; false when it still is not after `limit`
// (generous: a loaded machine may need a moment).
template <typename Predicate>
bool eventually(Predicate done,
                std::chrono::steady_clock::duration limit = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace kestrova::test
