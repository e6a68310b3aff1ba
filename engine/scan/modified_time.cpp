#include "engine/scan/modified_time.h"

#include <ctime>
#include <limits>

#include "platform/local_time.h"

namespace kestrova {
namespace {

constexpr std::int64_t kMicrosPerSecond = 1'000'000;
constexpr std::size_t kWholeSecondLength = 19;  // "YYYY-MM-DDTHH:MM:SS"

// Rounds towards negative infinity, where plain division rounds towards zero. For a stamp before
// 1970 this keeps the remainder non-negative: -1 microsecond splits into second -1 and 999999
// microseconds.
std::int64_t floor_divide(std::int64_t value, std::int64_t divisor) {
    const std::int64_t quotient = value / divisor;
    return (value % divisor != 0 && value < 0) ? quotient - 1 : quotient;
}

// Writes `value` (0 <= value < 10^width) as exactly `width` decimal digits.
void write_digits(char* out, long long value, int width) {
    // Filling from the right leaves leading zeros in place: 42 at width 6 becomes "000042".
    for (int i = width - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
}

// "YYYY-MM-DDTHH:MM:SS" of a whole second, or nothing (see the header).
std::optional<std::string> whole_second_text(std::int64_t whole_seconds) {
    std::tm local{};
    if (!platform::local_time(static_cast<std::time_t>(whole_seconds), local)) {
        return std::nullopt;
    }
    const long long year = static_cast<long long>(local.tm_year) + 1900;
    if (year < 1 || year > 9999) {
        return std::nullopt;
    }
    // Written digit by digit: this runs once per scanned file, and a general
    // formatter costs more than the rest of the entry together.
    std::string text(kWholeSecondLength, '0');
    write_digits(&text[0], year, 4);
    text[4] = '-';
    write_digits(&text[5], local.tm_mon + 1, 2);
    text[7] = '-';
    write_digits(&text[8], local.tm_mday, 2);
    text[10] = 'T';
    write_digits(&text[11], local.tm_hour, 2);
    text[13] = ':';
    write_digits(&text[14], local.tm_min, 2);
    text[16] = ':';
    write_digits(&text[17], local.tm_sec, 2);
    return text;
}

}  // namespace

std::optional<std::int64_t> exact_modified_ns(std::int64_t seconds, std::int64_t nanoseconds) {
    constexpr std::int64_t kPerSecond = 1'000'000'000;
    // One second below the largest whole quotient, so adding up to 999,999,999 nanoseconds cannot
    // overflow.
    constexpr std::int64_t kLimit = std::numeric_limits<std::int64_t>::max() / kPerSecond - 1;
    if (seconds > kLimit || seconds < -kLimit) {
        return std::nullopt;
    }
    return seconds * kPerSecond + nanoseconds;
}

std::optional<std::string> format_modified_time(std::int64_t seconds, std::int64_t nanoseconds) {
    return ModifiedTimeFormatter().format(seconds, nanoseconds);
}

std::optional<std::string> ModifiedTimeFormatter::format(std::int64_t seconds,
                                                         std::int64_t nanoseconds) {
    // Round to the nearest microsecond before splitting, so that 59.9999996 s
    // becomes the next whole second rather than ".1000000".
    const std::int64_t rounded_micros = floor_divide(nanoseconds + 500, 1000);
    // The margin leaves room for rounded_micros, which can reach a full 1,000,000 after rounding
    // up.
    constexpr std::int64_t kLimit = std::numeric_limits<std::int64_t>::max() / kMicrosPerSecond - 2;
    if (seconds > kLimit || seconds < -kLimit) {
        return std::nullopt;
    }
    const std::int64_t total_micros = seconds * kMicrosPerSecond + rounded_micros;
    const std::int64_t whole_seconds = floor_divide(total_micros, kMicrosPerSecond);
    const std::int64_t micros = total_micros - whole_seconds * kMicrosPerSecond;

    // An empty last_second_ differs from every value, so the first call always computes. A failed
    // second is remembered too, as an empty last_text_.
    if (last_second_ != whole_seconds) {
        last_second_ = whole_seconds;
        last_text_ = whole_second_text(whole_seconds);
    }
    if (!last_text_) {
        return std::nullopt;
    }
    std::string text;
    text.reserve(kWholeSecondLength + 7);
    text = *last_text_;
    if (micros != 0) {
        text.resize(kWholeSecondLength + 7);
        text[kWholeSecondLength] = '.';
        write_digits(&text[kWholeSecondLength + 1], micros, 6);
    }
    return text;
}

}  // namespace kestrova
