// Moments as the user names them and as the catalogue records them,
// across the changes of daylight-saving time.

#include "engine/run/local_moment.h"

#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/scoped_environment.h"

namespace kestrova::test {
namespace {

// The local time zone for one test.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone)
        : environment_(std::make_unique<ScopedEnvironment>("TZ", zone)) {
        tzset();
    }
    ~ScopedTimeZone() {
        environment_.reset();
        tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::unique_ptr<ScopedEnvironment> environment_;
};

TEST(LocalMoment, ReadsOnlyADayAndATimeOfDay) {
    const auto moment = parse_local_moment("2024-02-29 23:59:58");
    ASSERT_TRUE(moment);
    EXPECT_EQ(moment->year, 2024);
    EXPECT_EQ(moment->month, 2);
    EXPECT_EQ(moment->day, 29);
    EXPECT_EQ(moment->hour, 23);
    EXPECT_EQ(moment->minute, 59);
    EXPECT_EQ(moment->second, 58);
    EXPECT_EQ(parse_local_moment("2024-03-01 07:05")->second, 0);

    for (const char* text :
         {"2023-02-29 10:00", "2024-03-01 24:00", "2024-03-01 10:60", "2024-03-01 10:00:60",
          "2024-03-01T10:00", "2024-03-01 10:00 ", "2024-03-01", "2024-3-01 10:00",
          "2024-03-01 1:00", "2024-03-01 10:00:5", "", "now"}) {
        EXPECT_FALSE(parse_local_moment(text)) << text;
    }
}

TEST(LocalMoment, UtcTextsReadBackAsTheirInstant) {
    EXPECT_EQ(utc_text(1709280000), "2024-03-01 08:00:00");
    EXPECT_EQ(utc_text(0), "1970-01-01 00:00:00");
    for (const std::int64_t instant : {0LL, 951782399LL, 1709280000LL, 4102444799LL}) {
        EXPECT_EQ(epoch_seconds_of_utc_text(utc_text(instant)), instant);
    }
    EXPECT_FALSE(epoch_seconds_of_utc_text("2024-03-01 08:00"));
    EXPECT_FALSE(epoch_seconds_of_utc_text(""));
}

TEST(LocalMoment, AClockChangeReadsTheOffsetInForceBeforeIt) {
    const ScopedTimeZone berlin("Europe/Berlin");
    struct Case {
        const char* local;
        const char* utc;
    };
    const std::vector<Case> cases = {
        {"2024-07-01 12:00", "2024-07-01 10:00:00"},     // summer time
        {"2024-01-15 12:00", "2024-01-15 11:00:00"},     // standard time
        {"2024-10-27 02:30", "2024-10-27 00:30:00"},     // shown twice: the earlier
        {"2024-10-27 03:00", "2024-10-27 02:00:00"},     // after the repeated hour
        {"2024-03-31 02:30", "2024-03-31 01:30:00"},     // never shown: standard time
        {"2024-03-31 03:00:01", "2024-03-31 01:00:01"},  // after the skipped hour
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.local);
        EXPECT_EQ(utc_text(epoch_seconds_of(*parse_local_moment(c.local))), c.utc);
    }
    EXPECT_EQ(utc_text(*start_of_local_day("2024-10-27")), "2024-10-26 22:00:00");
    EXPECT_FALSE(start_of_local_day("2024-10-27 00:00"));
}

}  // namespace
}  // namespace kestrova::test
