/*
 * Turns a time since the epoch into local-time text, "YYYY-MM-DDTHH:MM:SS", with six fraction
 * digits only when they are not zero. Seconds and rounded nanoseconds are joined into one
 * microsecond count and split again by floor division, so times before the epoch work too.
 */
#include "engine/modified_time.h"

#include <cstdio>
#include <ctime>
#include <limits>

namespace kestrova {
namespace {

constexpr std::int64_t kMicrosPerSecond = 1'000'000;

// Plain division truncates towards zero: -1 / 1000000 is 0, while this gives -1. The divisor must
// be positive.
std::int64_t floor_divide(std::int64_t value, std::int64_t divisor) {
    const std::int64_t quotient = value / divisor;
    return (value % divisor != 0 && value < 0) ? quotient - 1 : quotient;
}

// The two systems take the arguments in opposite order and signal success differently, 0 against a
// non-null pointer.
bool to_local_time(std::time_t seconds, std::tm& local) {
#ifdef _WIN32
    return ::localtime_s(&local, &seconds) == 0;
#else
    return ::localtime_r(&seconds, &local) != nullptr;
#endif
}

}  // namespace

std::optional<std::string> format_modified_time(std::int64_t seconds, std::int64_t nanoseconds) {
    // Round to the nearest microsecond before splitting, so that 59.9999996 s
    // becomes the next whole second rather than ".1000000".
    const std::int64_t rounded_micros = floor_divide(nanoseconds + 500, 1000);
    // The margin of 2 keeps the sum below from overflowing while the rounded nanoseconds stay
    // within two seconds.
    constexpr std::int64_t kLimit = std::numeric_limits<std::int64_t>::max() / kMicrosPerSecond - 2;
    if (seconds > kLimit || seconds < -kLimit) {
        return std::nullopt;
    }
    const std::int64_t total_micros = seconds * kMicrosPerSecond + rounded_micros;
    // For -2 s and 250000000 ns the total is -1750000, which splits into -2 whole seconds and
    // 250000 microseconds, never a negative fraction.
    const std::int64_t whole_seconds = floor_divide(total_micros, kMicrosPerSecond);
    const std::int64_t micros = total_micros - whole_seconds * kMicrosPerSecond;

    std::tm local{};
    if (!to_local_time(static_cast<std::time_t>(whole_seconds), local)) {
        return std::nullopt;
    }
    const long long year = static_cast<long long>(local.tm_year) + 1900;
    // Keeps the year at four digits, so the text has a fixed width.
    if (year < 1 || year > 9999) {
        return std::nullopt;
    }
    char text[40];
    int length =
        std::snprintf(text, sizeof text, "%04lld-%02d-%02dT%02d:%02d:%02d", year, local.tm_mon + 1,
                      local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    if (micros != 0) {
        length += std::snprintf(text + length, sizeof text - static_cast<std::size_t>(length),
                                ".%06lld", static_cast<long long>(micros));
    }
    return std::string(text, static_cast<std::size_t>(length));
}

}  // namespace kestrova
