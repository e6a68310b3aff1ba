#pragma once

// The main window's tabs, in their order in the tab widget. Start-up selects
// tabs and the tab-change handler recognises them by these positions, so the
// window adds its tabs in exactly this order.

namespace kestrova {

enum class TabIndex { backup = 0, recovery = 1, settings = 2 };

// The tab's index in the tab widget.
constexpr int tab_position(TabIndex tab) {
    return static_cast<int>(tab);
}

}  // namespace kestrova
