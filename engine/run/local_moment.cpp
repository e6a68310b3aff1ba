#include "engine/run/local_moment.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>

namespace kestrova {

namespace {

namespace chr = std::chrono;

// Digits at `at` of `text`, exactly `count` of them.
std::optional<int> digits(std::string_view text, std::size_t at, std::size_t count) {
    if (at + count > text.size()) {
        return std::nullopt;
    }
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return std::nullopt;
        }
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

bool is_calendar_day(int year, int month, int day) {
    return chr::year_month_day{chr::year{year}, chr::month{static_cast<unsigned>(month)},
                               chr::day{static_cast<unsigned>(day)}}
        .ok();
}

// "YYYY-MM-DD" at the start of `text`.
std::optional<LocalMoment> parse_day(std::string_view text) {
    const auto year = digits(text, 0, 4);
    const auto month = digits(text, 5, 2);
    const auto day = digits(text, 8, 2);
    if (text.size() < 10 || text[4] != '-' || text[7] != '-' || !year || !month || !day ||
        !is_calendar_day(*year, *month, *day)) {
        return std::nullopt;
    }
    return LocalMoment{*year, *month, *day, 0, 0, 0};
}

// "HH:MM" or "HH:MM:SS" from `at` to the end of `text`.
bool parse_time(std::string_view text, std::size_t at, LocalMoment& moment) {
    const auto hour = digits(text, at, 2);
    const auto minute = digits(text, at + 3, 2);
    if (!hour || !minute || text.size() < at + 5 || text[at + 2] != ':' || *hour > 23 ||
        *minute > 59) {
        return false;
    }
    moment.hour = *hour;
    moment.minute = *minute;
    if (text.size() == at + 5) {
        return true;
    }
    const auto second = digits(text, at + 6, 2);
    if (text.size() != at + 8 || text[at + 5] != ':' || !second || *second > 59) {
        return false;
    }
    moment.second = *second;
    return true;
}

std::tm as_tm(const LocalMoment& moment, int is_dst) {
    std::tm fields{};
    fields.tm_year = moment.year - 1900;
    fields.tm_mon = moment.month - 1;
    fields.tm_mday = moment.day;
    fields.tm_hour = moment.hour;
    fields.tm_min = moment.minute;
    fields.tm_sec = moment.second;
    fields.tm_isdst = is_dst;
    return fields;
}

bool shows(const std::tm& fields, const LocalMoment& moment) {
    return fields.tm_year == moment.year - 1900 && fields.tm_mon == moment.month - 1 &&
           fields.tm_mday == moment.day && fields.tm_hour == moment.hour &&
           fields.tm_min == moment.minute && fields.tm_sec == moment.second;
}

}  // namespace

std::optional<LocalMoment> parse_local_moment(std::string_view text) {
    auto moment = parse_day(text);
    if (!moment || text.size() < 11 || text[10] != ' ' || !parse_time(text, 11, *moment)) {
        return std::nullopt;
    }
    return moment;
}

std::int64_t epoch_seconds_of(const LocalMoment& moment) {
    // The wall time read once as standard time and once as daylight-saving
    // time; mktime() puts each result back into wall-clock fields, which
    // show the moment again only where that reading exists.
    std::vector<std::int64_t> existing;
    std::vector<std::int64_t> readings;
    for (const int is_dst : {0, 1}) {
        std::tm fields = as_tm(moment, is_dst);
        const std::time_t instant = std::mktime(&fields);
        if (instant == static_cast<std::time_t>(-1)) {
            continue;
        }
        readings.push_back(instant);
        if (shows(fields, moment)) {
            existing.push_back(instant);
        }
    }
    if (!existing.empty()) {
        return *std::min_element(existing.begin(), existing.end());
    }
    if (!readings.empty()) {
        // Skipped: the offset before the change is the smaller one, which
        // gives the later reading.
        return *std::max_element(readings.begin(), readings.end());
    }
    std::tm fields = as_tm(moment, -1);
    return std::mktime(&fields);
}

std::string utc_text(std::int64_t epoch_seconds) {
    const chr::sys_seconds instant{chr::seconds{epoch_seconds}};
    const auto day = chr::floor<chr::days>(instant);
    const chr::year_month_day date{day};
    const chr::hh_mm_ss time{instant - day};
    char text[64] = {};
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02lld:%02lld:%02lld",
                  static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()), static_cast<long long>(time.hours().count()),
                  static_cast<long long>(time.minutes().count()),
                  static_cast<long long>(time.seconds().count()));
    return text;
}

std::optional<std::int64_t> epoch_seconds_of_utc_text(std::string_view text) {
    auto moment = parse_day(text);
    if (!moment || text.size() != 19 || text[10] != ' ' || !parse_time(text, 11, *moment)) {
        return std::nullopt;
    }
    const chr::sys_days day{chr::year_month_day{chr::year{moment->year},
                                                chr::month{static_cast<unsigned>(moment->month)},
                                                chr::day{static_cast<unsigned>(moment->day)}}};
    const auto since_epoch = day.time_since_epoch() + chr::hours{moment->hour} +
                             chr::minutes{moment->minute} + chr::seconds{moment->second};
    return chr::duration_cast<chr::seconds>(since_epoch).count();
}

std::optional<std::int64_t> start_of_local_day(std::string_view day) {
    const auto moment = parse_day(day);
    if (!moment || day.size() != 10) {
        return std::nullopt;
    }
    return epoch_seconds_of(*moment);
}

}  // namespace kestrova
