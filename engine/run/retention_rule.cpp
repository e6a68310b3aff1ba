#include "engine/run/retention_rule.h"

#include <algorithm>
#include <charconv>
#include <string>

namespace kestrova {
namespace {

// The digits of `text` from `at`, `count` of them; none unless all are
// digits.
std::optional<int> digits_at(std::string_view text, std::size_t at, std::size_t count) {
    int value = 0;
    const char* first = text.data() + at;
    const auto [end, error] = std::from_chars(first, first + count, value);
    if (error != std::errc() || end != first + count || *first == '-' || *first == '+') {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::optional<std::chrono::sys_seconds> parse_catalogue_time(std::string_view text) {
    // 2024-03-01 12:34:56
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' ||
        text[13] != ':' || text[16] != ':') {
        return std::nullopt;
    }
    const auto year = digits_at(text, 0, 4);
    const auto month = digits_at(text, 5, 2);
    const auto day = digits_at(text, 8, 2);
    const auto hours = digits_at(text, 11, 2);
    const auto minutes = digits_at(text, 14, 2);
    const auto seconds = digits_at(text, 17, 2);
    if (!year || !month || !day || !hours || !minutes || !seconds || *hours > 23 || *minutes > 59 ||
        *seconds > 59) {
        return std::nullopt;
    }
    const std::chrono::year_month_day date{std::chrono::year{*year},
                                           std::chrono::month{static_cast<unsigned>(*month)},
                                           std::chrono::day{static_cast<unsigned>(*day)}};
    if (!date.ok()) {
        return std::nullopt;
    }
    return std::chrono::sys_days(date) + std::chrono::hours(*hours) +
           std::chrono::minutes(*minutes) + std::chrono::seconds(*seconds);
}

bool is_older_than(std::string_view catalogue_time, const RetentionRule& rule) {
    const auto time = parse_catalogue_time(catalogue_time);
    if (!time) {
        return false;
    }
    // In whole seconds, where even a day count of millions of years stays
    // in range; the catalogue's times are whole seconds anyway.
    const auto now = std::chrono::floor<std::chrono::seconds>(rule.now);
    return now - *time > std::chrono::days(std::clamp<std::int64_t>(rule.older_than_days, 0,
                                                                    kLongestRetentionDays));
}

bool may_remove(const RetentionCandidate& version, const RetentionRule& rule) {
    if (!is_older_than(version.session_started_at, rule)) {
        return false;
    }
    if (!version.is_newest && !version.is_current) {
        return true;  // a later version of the same file replaced it
    }
    if (!version.file_deleted) {
        return false;
    }
    if (rule.include_deleted) {
        return true;
    }
    return rule.older_than_days > 0 && version.deleted_at &&
           is_older_than(*version.deleted_at, rule);
}

}  // namespace kestrova
