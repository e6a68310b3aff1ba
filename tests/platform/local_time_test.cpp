#include "platform/local_time.h"

#include <gtest/gtest.h>

#include <ctime>

namespace kestrova::platform {
namespace {

// Whatever the zone the tests run in, the local time of an instant is the
// one that the C library turns back into the same instant.
TEST(LocalTime, IsTheLocalTimeThatMktimeTurnsBack) {
    for (const std::time_t instant : {std::time_t{86'400}, std::time_t{946'684'799},
                                      std::time_t{1'709'284'500}, std::time_t{4'102'444'800}}) {
        std::tm local{};
        ASSERT_TRUE(local_time(instant, local)) << instant;
        EXPECT_EQ(std::mktime(&local), instant) << instant;
    }
}

TEST(LocalTime, FailsForAnInstantBeyondTheCalendar) {
    std::tm local{};
    EXPECT_FALSE(local_time(std::time_t{100'000'000'000'000'000}, local));
}

}  // namespace
}  // namespace kestrova::platform
