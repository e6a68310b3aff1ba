#pragma once

// Visible top-level windows of the desktop, as a second launch uses them to
// bring the running instance to the front. POSIX desktops give no such list
// to an ordinary program, so there it finds none; the running instance shows
// itself when it reads the command file.

#include <cstdint>
#include <string>
#include <vector>

namespace kestrova::platform {

struct TopLevelWindow {
    std::uintptr_t handle = 0;
    std::string title;  // UTF-8
};

// Every visible top-level window, in the system's enumeration order.
std::vector<TopLevelWindow> visible_top_level_windows();

// Restores the window from minimised and brings it to the foreground.
void restore_and_focus(const TopLevelWindow& window);

}  // namespace kestrova::platform
