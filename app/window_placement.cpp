#include "app/window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

namespace kestrova {
namespace {

// Half the free space.
int centred_offset(int screen_extent, int window_extent) {
    return (screen_extent - window_extent) / 2;
}

// `start` moved so that [start, start + extent) lies within the room's
// [first, first + room), or at `first` where it cannot.
int within(int start, int extent, int first, int room) {
    return std::max(first, std::min(start, first + room - extent));
}

}  // namespace

ScreenArea primary_screen_area() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return {};
    }
    return {screen->geometry(), screen->availableGeometry()};
}

WindowPlacement place_window(QSize wanted_minimum, const ScreenArea& screen) {
    if (screen.geometry.isEmpty()) {
        return {wanted_minimum, std::nullopt};
    }
    const QRect room = screen.available.isEmpty() ? screen.geometry : screen.available;
    const QSize minimum = wanted_minimum.boundedTo(room.size());
    const int x = screen.geometry.x() + centred_offset(screen.geometry.width(), minimum.width());
    const int y = screen.geometry.y() + centred_offset(screen.geometry.height(), minimum.height());
    return {minimum, QPoint(within(x, minimum.width(), room.x(), room.width()),
                            within(y, minimum.height(), room.y(), room.height()))};
}

}  // namespace kestrova
