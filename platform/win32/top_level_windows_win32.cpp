// EnumWindows lists the desktop's top-level windows in their z-order.

#include "platform/top_level_windows.h"
#include "platform/win32/windows_text.h"

namespace kestrova::platform {
namespace {

// Returning TRUE asks for the next window, even after a hidden one is skipped; FALSE would end the
// listing early.
BOOL CALLBACK collect_visible(HWND window, LPARAM context) {
    if (!::IsWindowVisible(window)) {
        return TRUE;
    }
    auto& windows = *reinterpret_cast<std::vector<TopLevelWindow>*>(context);
    // The extra character is room for the terminating null. A title of 5 characters gets a buffer
    // of 6, the read returns 5, and the resize drops the null.
    std::wstring title(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
    const int length = ::GetWindowTextW(window, title.data(), static_cast<int>(title.size()));
    title.resize(static_cast<std::size_t>(std::max(length, 0)));
    windows.push_back({reinterpret_cast<std::uintptr_t>(window), win32::narrow(title)});
    return TRUE;
}

}  // namespace

std::vector<TopLevelWindow> visible_top_level_windows() {
    // EnumWindows makes its callbacks before it returns, so passing the address of this local is
    // sound.
    std::vector<TopLevelWindow> windows;
    ::EnumWindows(collect_visible, reinterpret_cast<LPARAM>(&windows));
    return windows;
}

void restore_and_focus(const TopLevelWindow& window) {
    const auto handle = reinterpret_cast<HWND>(window.handle);
    ::ShowWindow(handle, SW_RESTORE);
    ::SetForegroundWindow(handle);
}

}  // namespace kestrova::platform
