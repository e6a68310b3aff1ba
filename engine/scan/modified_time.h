#pragma once

// The modification-time text on which change detection rests: local time
// (with the daylight-saving rule of that instant) as "YYYY-MM-DDTHH:MM:SS",
// followed by "." and six digits of microseconds only when they are not zero.

#include <cstdint>
#include <optional>
#include <string>

namespace kestrova {

// Formats a time stamp given as seconds and nanoseconds since the Unix epoch
// (nanoseconds 0..999 999 999, also for times before 1970). The stamp is
// rounded to the nearest microsecond first (half a microsecond rounds up), so
// a carry can roll into the next second, minute or day. Answers nothing when
// the local time cannot be computed or its year has more than four digits.
std::optional<std::string> format_modified_time(std::int64_t seconds, std::int64_t nanoseconds);

// The stamp as nanoseconds since the Unix epoch; none when it does not fit
// in 64 bits.
std::optional<std::int64_t> exact_modified_ns(std::int64_t seconds, std::int64_t nanoseconds);

// The same for the stamps of many files in a row, as one scan reads them.
// Files often share their modification second (unpacked archives, generated
// trees), so the text of the last whole second is kept and reused instead of
// asking for the local time again. Use one formatter for one scan: a change
// of the time-zone rules is seen only by seconds not formatted before it.
class ModifiedTimeFormatter {
public:
    std::optional<std::string> format(std::int64_t seconds, std::int64_t nanoseconds);

private:
    std::optional<std::int64_t> last_second_;
    std::optional<std::string> last_text_;  // "YYYY-MM-DDTHH:MM:SS" of last_second_
};

}  // namespace kestrova
