// Which versions retention may remove: the age of a version from its
// session's start, the last version of a file kept while the file exists,
// that of a deleted file kept until the deletion is old enough.

#include "engine/run/retention_rule.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace kestrova {
namespace {

using std::chrono::days;
using std::chrono::hours;
using std::chrono::seconds;

const std::chrono::sys_seconds kNow =
    std::chrono::sys_days{std::chrono::year{2024} / std::chrono::March / 31} + hours(12);

// A time as SQLite's CURRENT_TIMESTAMP writes it.
std::string catalogue_time(std::chrono::sys_seconds time) {
    const auto day = std::chrono::floor<days>(time);
    const std::chrono::year_month_day date(day);
    const std::chrono::hh_mm_ss clock(time - day);
    char text[64] = {};
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(clock.hours().count()),
                  static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()));
    return text;
}

std::string ago(std::chrono::seconds age) {
    return catalogue_time(kNow - age);
}

enum class Last { replaced, newest, current };

struct Case {
    const char* what;
    std::int64_t older_than_days;
    bool include_deleted;
    std::string started;  // the version's session
    Last last;
    bool deleted;
    std::optional<std::string> deleted_at;
    bool removable;
};

TEST(RetentionRule, DecidesEachVersionByItsSessionAndItsFile) {
    const std::vector<Case> cases = {
        // Age, counted from the session's start in whole 24-hour days.
        {"replaced, exactly 30 days", 30, false, ago(days(30)), Last::replaced, false, {}, false},
        {"replaced, 30 days and a second",
         30,
         false,
         ago(days(30) + seconds(1)),
         Last::replaced,
         false,
         {},
         true},
        {"replaced, younger", 30, false, ago(days(29)), Last::replaced, false, {}, false},
        {"replaced, started in the future",
         0,
         false,
         ago(-hours(1)),
         Last::replaced,
         false,
         {},
         false},
        {"replaced, 0 days: any earlier start",
         0,
         false,
         ago(seconds(1)),
         Last::replaced,
         false,
         {},
         true},
        {"replaced, start unknown", 0, false, "", Last::replaced, false, {}, false},
        {"replaced, start not a catalogue time",
         0,
         false,
         "2024-02-30 10:00:00",
         Last::replaced,
         false,
         {},
         false},
        // The last version of a file its source folder still holds.
        {"newest, file present", 30, false, ago(days(400)), Last::newest, false, {}, false},
        {"last recorded, file present", 30, true, ago(days(400)), Last::current, false, {}, false},
        // The last version of a deleted file.
        {"deleted 31 days ago", 30, false, ago(days(400)), Last::newest, true, ago(days(31)), true},
        {"deleted 29 days ago", 30, false, ago(days(400)), Last::newest, true, ago(days(29)),
         false},
        {"deleted, when unknown", 30, false, ago(days(400)), Last::current, true, std::nullopt,
         false},
        {"deleted, 0 days", 0, false, ago(days(400)), Last::newest, true, ago(days(300)), false},
        {"deleted, 0 days, include deleted", 0, true, ago(days(1)), Last::newest, true,
         ago(days(1)), true},
        {"deleted yesterday, include deleted", 30, true, ago(days(31)), Last::newest, true,
         ago(days(1)), true},
        {"deleted, include deleted, version young", 30, true, ago(days(29)), Last::current, true,
         ago(days(29)), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RetentionCandidate version;
        version.session_started_at = c.started;
        version.is_newest = c.last == Last::newest;
        version.is_current = c.last == Last::current;
        version.file_deleted = c.deleted;
        version.deleted_at = c.deleted_at;
        EXPECT_EQ(may_remove(version, {c.older_than_days, c.include_deleted, kNow}), c.removable);
    }
}

TEST(RetentionRule, ReadsOnlyTheTimesTheCatalogueWrites) {
    EXPECT_EQ(parse_catalogue_time("2024-03-31 12:00:00"), kNow);
    EXPECT_EQ(parse_catalogue_time("2024-02-29 23:59:59"),
              std::chrono::sys_days{std::chrono::year{2024} / std::chrono::February / 29} +
                  hours(23) + std::chrono::minutes(59) + seconds(59));
    EXPECT_EQ(catalogue_time(kNow), "2024-03-31 12:00:00");
    for (const char* text : {"", "2024-03-31", "2024-03-31T12:00:00", "2024-03-31 12:00:00.5",
                             "2023-02-29 10:00:00", "2024-03-31 24:00:00", "2024-03-31 12:60:00",
                             "2024-13-01 10:00:00", "+024-03-31 12:00:00", "2024-03-31 1:00:000"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parse_catalogue_time(text).has_value());
    }
    // A count of days far beyond any clock keeps everything.
    EXPECT_FALSE(is_older_than("1970-01-01 00:00:00", {kLongestRetentionDays, false, kNow}));
    EXPECT_TRUE(is_older_than("1970-01-01 00:00:00", {19000, false, kNow}));
}

}  // namespace
}  // namespace kestrova
