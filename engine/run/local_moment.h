#pragma once

// Moments as the user names them (local time) and as the catalogue records
// session starts (UTC text "YYYY-MM-DD HH:MM:SS").

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrova {

// A wall-clock time of the local time zone.
struct LocalMoment {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// "YYYY-MM-DD HH:MM" or "YYYY-MM-DD HH:MM:SS", a day of the calendar and a
// time of day; anything else answers nothing.
std::optional<LocalMoment> parse_local_moment(std::string_view text);

// Seconds since the Unix epoch. A time the clock shows twice (the hour
// repeated when daylight-saving time ends) is the earlier instant; a time
// it never shows (the hour skipped when it begins) is read with the offset
// in force before the change. Both are the offset in force before the change.
std::int64_t epoch_seconds_of(const LocalMoment& moment);

// The UTC text of an instant, as the catalogue records it.
std::string utc_text(std::int64_t epoch_seconds);

// The instant of a UTC text as the catalogue records it; none when the text
// is not one.
std::optional<std::int64_t> epoch_seconds_of_utc_text(std::string_view text);

// The instant at which the local day "YYYY-MM-DD" begins; none when the
// text is not a day.
std::optional<std::int64_t> start_of_local_day(std::string_view day);

}  // namespace kestrova
