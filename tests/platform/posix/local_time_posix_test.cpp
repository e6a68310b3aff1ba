#include <gtest/gtest.h>

#include <ctime>

#include "platform/local_time.h"
#include "tests/support/scoped_time_zone.h"

namespace kestrova::platform {
namespace {

struct Expected {
    std::time_t instant;
    int year, month, day, hour, minute, second;
    bool daylight_saving;
};

void expect_local_times(std::initializer_list<Expected> cases) {
    for (const Expected& c : cases) {
        std::tm local{};
        ASSERT_TRUE(local_time(c.instant, local)) << c.instant;
        EXPECT_EQ(local.tm_year + 1900, c.year) << c.instant;
        EXPECT_EQ(local.tm_mon + 1, c.month) << c.instant;
        EXPECT_EQ(local.tm_mday, c.day) << c.instant;
        EXPECT_EQ(local.tm_hour, c.hour) << c.instant;
        EXPECT_EQ(local.tm_min, c.minute) << c.instant;
        EXPECT_EQ(local.tm_sec, c.second) << c.instant;
        EXPECT_EQ(local.tm_isdst > 0, c.daylight_saving) << c.instant;
    }
}

TEST(LocalTime, FollowsTheZoneAndItsDaylightSavingRule) {
    // A rule given inline, so the test needs no time-zone database.
    const test::ScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    expect_local_times({
        {1'705'320'000, 2024, 1, 15, 13, 0, 0, false},
        {1'721'044'800, 2024, 7, 15, 14, 0, 0, true},
        {-1, 1970, 1, 1, 0, 59, 59, false},  // before 1970 too
    });
}

}  // namespace
}  // namespace kestrova::platform
