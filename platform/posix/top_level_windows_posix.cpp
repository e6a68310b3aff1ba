/*
 * On POSIX the window list is empty and focusing does nothing.
 */
#include "platform/top_level_windows.h"

namespace kestrova::platform {

std::vector<TopLevelWindow> visible_top_level_windows() {
    return {};
}

void restore_and_focus(const TopLevelWindow&) {}

}  // namespace kestrova::platform
