// The history's date column: the catalogue's UTC stamps in local time.

#include "tabs/history_rows.h"

#include <gtest/gtest.h>

#include "tests/support/scoped_time_zone.h"

namespace kestrova {
namespace {

TEST(HistoryRows, TheCataloguesUtcStampsShowInLocalTime) {
    struct Case {
        const char* zone;
        const char* stored;
        const char* shown;
    };
    const Case cases[] = {
        {"UTC0", "2025-03-07 14:05:09", "2025-03-07 02:05:09 PM"},
        // Five hours behind in winter, four in summer; the local day may be
        // the one before.
        {"EST5EDT,M3.2.0,M11.1.0", "2025-03-07 14:05:09", "2025-03-07 09:05:09 AM"},
        {"EST5EDT,M3.2.0,M11.1.0", "2025-07-01 12:00:00", "2025-07-01 08:00:00 AM"},
        {"EST5EDT,M3.2.0,M11.1.0", "2025-03-07 00:30:00", "2025-03-06 07:30:00 PM"},
        {"CET-1CEST,M3.5.0,M10.5.0/3", "2025-03-07T23:30:00", "2025-03-08 12:30:00 AM"},
        {"CET-1CEST,M3.5.0,M10.5.0/3", "2025-03-07 14:05:09.250", "2025-03-07 03:05:09 PM"},
        // A stamp that names its zone keeps it.
        {"CET-1CEST,M3.5.0,M10.5.0/3", "2025-03-07T14:05:09+03:00", "2025-03-07 12:05:09 PM"},
        {"CET-1CEST,M3.5.0,M10.5.0/3", "2025-03-07", "2025-03-07 (time unknown)"},
        {"CET-1CEST,M3.5.0,M10.5.0/3", "not a date at all", "not a date at all"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.stored);
        const test::ScopedTimeZone zone(c.zone);
        EXPECT_EQ(history::format_created_at(QString::fromUtf8(c.stored)).toStdString(), c.shown);
    }
}

}  // namespace
}  // namespace kestrova
