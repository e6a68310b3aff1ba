#include "app/window_placement.h"

#include <gtest/gtest.h>

namespace kestrova {
namespace {

TEST(WindowPlacement, TheMinimumGivesWayToTheAvailableAreaAndTheWindowStaysInIt) {
    struct Case {
        const char* name;
        ScreenArea screen;
        QSize minimum;
        std::optional<QPoint> position;
    };
    const QSize wanted(1000, 700);
    const Case cases[] = {
        {"large screen with a top panel",
         {QRect(0, 0, 1920, 1080), QRect(0, 40, 1920, 1040)},
         wanted,
         QPoint(460, 190)},
        {"1280 x 900 at scale 1.5",
         {QRect(0, 0, 853, 600), QRect(0, 0, 853, 600)},
         QSize(853, 600),
         QPoint(0, 0)},
        {"the same with a top panel",
         {QRect(0, 0, 853, 600), QRect(0, 27, 853, 573)},
         QSize(853, 573),
         QPoint(0, 27)},
        {"a dock on the left",
         {QRect(0, 0, 1024, 768), QRect(64, 0, 960, 768)},
         QSize(960, 700),
         QPoint(64, 34)},
        {"a bottom panel the centred window would cover",
         {QRect(0, 0, 1280, 720), QRect(0, 0, 1280, 690)},
         QSize(1000, 690),
         QPoint(140, 0)},
        {"a primary screen right of another",
         {QRect(1920, 0, 1280, 1024), QRect()},
         wanted,
         QPoint(2060, 162)},
        {"no screen", {}, wanted, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WindowPlacement placement = place_window(wanted, c.screen);
        EXPECT_EQ(placement.minimum, c.minimum);
        EXPECT_EQ(placement.position, c.position);
    }
}

}  // namespace
}  // namespace kestrova
