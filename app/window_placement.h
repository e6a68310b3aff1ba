#pragma once

// Where the main window opens and how small it may become: its own minimum
// size, unless the screen's available area (without panels and docks) is
// smaller, as a small screen or a large scale factor makes it; centred on
// the primary screen, and moved into the available area where centring
// would put a part of it outside.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>

namespace kestrova {

struct ScreenArea {
    QRect geometry;   // the whole screen
    QRect available;  // less the desktop's panels
};

// The primary screen's areas; empty ones when there is no screen.
ScreenArea primary_screen_area();

struct WindowPlacement {
    QSize minimum;
    std::optional<QPoint> position;  // none without a screen
};

// The placement of a window that opens at its minimum size.
WindowPlacement place_window(QSize wanted_minimum, const ScreenArea& screen);

}  // namespace kestrova
