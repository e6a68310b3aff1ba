#include <gtest/gtest.h>

#include <ctime>

#include "platform/local_time.h"
#include "tests/support/scoped_time_zone.h"

namespace kestrova::platform {
namespace {

TEST(LocalTime, FollowsTheZone) {
    const test::ScopedTimeZone zone("XYZ-5:30");
    std::tm local{};
    ASSERT_TRUE(local_time(1'705'320'000, local));  // 2024-01-15 12:00 UTC
    EXPECT_EQ(local.tm_year + 1900, 2024);
    EXPECT_EQ(local.tm_mon + 1, 1);
    EXPECT_EQ(local.tm_mday, 15);
    EXPECT_EQ(local.tm_hour, 17);
    EXPECT_EQ(local.tm_min, 30);
}

// The Windows C library knows no local time before 1970.
TEST(LocalTime, FailsBefore1970) {
    std::tm local{};
    EXPECT_FALSE(local_time(-1, local));
}

}  // namespace
}  // namespace kestrova::platform
