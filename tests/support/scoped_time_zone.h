#pragma once

// The time zone (TZ) changed for one test and put back after it.

#include <optional>

#include "tests/support/scoped_environment.h"

namespace kestrova::test {

// Makes the C library read TZ again.
void reread_time_zone();

class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* rule) : variable_(std::in_place, "TZ", rule) {
        reread_time_zone();
    }
    ~ScopedTimeZone() {
        variable_.reset();
        reread_time_zone();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::optional<ScopedEnvironment> variable_;
};

}  // namespace kestrova::test
