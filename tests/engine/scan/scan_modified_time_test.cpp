/*
 * Checks how a file's modification stamp, given as whole seconds and nanoseconds, becomes
 * local-time text. Because the text depends on the process's time zone, each test first picks a
 * zone through the fixture, which puts the old one back afterwards. The cases cover rounding and
 * its carry, both daylight saving changes, a stamp read back from a real file, one formatter
 * reused for many stamps, and years too large to write.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "engine/scan/modified_time.h"
#include "platform/file_system.h"
#include "tests/support/test_environment.h"

namespace kestrova {
namespace {

// Runs each case in a fixed time zone and restores the process's own after.
class ModifiedTimeText : public ::testing::Test {
protected:
    // Keeps a copy of the text, not the pointer, because a later setenv may overwrite what getenv
    // returned.
    void SetUp() override {
        if (const char* tz = std::getenv("TZ")) {
            saved_tz_ = tz;
        }
    }
    void TearDown() override {
        // A variable that was not set before has to be removed again; setting it to an empty text
        // would be a different state.
        if (saved_tz_) {
            ::setenv("TZ", saved_tz_->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }
    // The C library keeps the zone it last read, so changing TZ takes effect reliably only after
    // tzset.
    static void use_time_zone(const char* tz) {
        ::setenv("TZ", tz, 1);
        ::tzset();
    }

private:
    // Empty when TZ was not set at the start, which is not the same as set to an empty text.
    std::optional<std::string> saved_tz_;
};

// Nanoseconds count forward from the second, also for negative seconds: -1 and 500,000,000 is half
// a second before 1970.
struct TimeCase {
    std::int64_t seconds;
    std::int64_t nanoseconds;
    const char* text;
};

// The zone argument is only a label for failure messages. The caller must already have switched
// zones with use_time_zone.
void expect_texts(const char* zone, std::initializer_list<TimeCase> cases) {
    for (const TimeCase& c : cases) {
        // The expected text is wrapped in an optional, so a stamp that gives no text fails the
        // comparison instead of being read through an empty optional.
        EXPECT_EQ(format_modified_time(c.seconds, c.nanoseconds),
                  std::optional<std::string>(c.text))
            << zone << " " << c.seconds << "s " << c.nanoseconds << "ns";
    }
}

// Half a microsecond rounds up: 120,499 ns stays at 120 microseconds and 120,500 ns becomes 121. A
// fraction that rounds to zero is dropped, so 499 ns leaves no decimals.
TEST_F(ModifiedTimeText, WritesMicrosecondsOnlyWhenNotZeroAndRoundsToTheNearest) {
    use_time_zone("UTC0");
    expect_texts("UTC", {
                            {1'709'284'500, 0, "2024-03-01T09:15:00"},
                            {1'709'284'500, 120'000, "2024-03-01T09:15:00.000120"},
                            {1'709'284'500, 120'499, "2024-03-01T09:15:00.000120"},
                            {1'709'284'500, 120'500, "2024-03-01T09:15:00.000121"},
                            {1'709'284'500, 499, "2024-03-01T09:15:00"},
                            // rounding carries into the next second, minute, hour, day and year
                            {1'709'284'500, 999'999'500, "2024-03-01T09:15:01"},
                            {1'704'067'199, 999'999'600, "2024-01-01T00:00:00"},
                            // before 1970 the fraction still counts forward from the whole second
                            {-1, 500'000'000, "1969-12-31T23:59:59.500000"},
                            {-1, 999'999'999, "1970-01-01T00:00:00"},
                        });
}

TEST_F(ModifiedTimeText, UsesTheDaylightSavingRuleOfThatInstant) {
    // A rule given inline, so the test needs no time-zone database.
    use_time_zone("CET-1CEST,M3.5.0,M10.5.0/3");
    // The carry has to happen before the conversion to local time. In the third spring row the
    // stamp rounds up to 1,711,846,800, which is 03:00:00; adding a second to the finished text
    // would give 02:00:00, an hour that did not exist that day.
    expect_texts("CET/CEST", {
                                 {1'705'320'000, 0, "2024-01-15T13:00:00"},
                                 {1'721'044'800, 0, "2024-07-15T14:00:00"},
                                 // spring forward: 01:59:59 CET is followed by 03:00:00 CEST
                                 {1'711'846'799, 0, "2024-03-31T01:59:59"},
                                 {1'711'846'800, 0, "2024-03-31T03:00:00"},
                                 {1'711'846'799, 999'999'700, "2024-03-31T03:00:00"},
                                 // fall back: 02:59:59 CEST is followed by 02:00:00 CET
                                 {1'729'990'799, 0, "2024-10-27T02:59:59"},
                                 {1'729'990'800, 0, "2024-10-27T02:00:00"},
                             });
}

TEST_F(ModifiedTimeText, FormatsTheStampThatUtimensatSet) {
    use_time_zone("UTC0");
    const auto file = test::make_scratch_dir("mtime") / "stamped.txt";
    test::write_file(file, "x");
    // The first entry is the access time, left as it is by UTIME_OMIT; the second is the
    // modification time.
    const timespec times[2] = {{0, UTIME_OMIT}, {1'709'284'500, 120'000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);

    std::error_code error;
    const auto status = platform::file_status(file, error);
    // Has to stop the test on failure, since status is dereferenced next.
    ASSERT_TRUE(status) << error.message();
    EXPECT_EQ(format_modified_time(status->modified_seconds, status->modified_nanoseconds),
              "2024-03-01T09:15:00.000120");
}

TEST_F(ModifiedTimeText, OneFormatterForManyStampsGivesEachStampsOwnText) {
    use_time_zone("CET-1CEST,M3.5.0,M10.5.0/3");
    // Repeated seconds, fractions that carry into the next second, a stamp
    // without text in between, and back to an earlier second.
    const std::pair<std::int64_t, std::int64_t> stamps[] = {
        {1'711'846'799, 0},
        {1'711'846'799, 120'000},
        {1'711'846'799, 999'999'700},
        {1'711'846'800, 0},
        {1'711'846'800, 5'000},
        {400'000'000'000, 0},
        {400'000'000'000, 0},
        {1'711'846'799, 1'000},
        {-1, 500'000'000},
        {-1, 999'999'999},
        {0, 0},
    };
    // One object formats the whole list, so whatever it keeps from one stamp must not leak into
    // the next. A fresh conversion of the same stamp is the yardstick.
    ModifiedTimeFormatter formatter;
    for (const auto& [seconds, nanoseconds] : stamps) {
        EXPECT_EQ(formatter.format(seconds, nanoseconds),
                  format_modified_time(seconds, nanoseconds))
            << seconds << "s " << nanoseconds << "ns";
    }
    // Fixed texts back up the comparison above. The first call carries into the next second and
    // the second call does not, though both pass the same seconds value; text remembered from the
    // carried second must not be reused for it.
    EXPECT_EQ(formatter.format(1'711'846'799, 999'999'700), "2024-03-31T03:00:00");
    EXPECT_EQ(formatter.format(1'711'846'799, 120'000), "2024-03-31T01:59:59.000120");
}

TEST_F(ModifiedTimeText, YearsBeyondFourDigitsHaveNoText) {
    use_time_zone("UTC0");
    // 400,000,000,000 seconds is more than 12,000 years after 1970, so the year needs five digits.
    EXPECT_FALSE(format_modified_time(400'000'000'000, 0));
    // Here rounding would carry past the largest 64-bit second, and the answer must still be no
    // text.
    EXPECT_FALSE(format_modified_time(std::numeric_limits<std::int64_t>::max(), 999'999'999));
}

}  // namespace
}  // namespace kestrova
