// The test makes a window of its own; no other program's window is ever
// restored or focused.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/top_level_windows.h"
#include "platform/win32/windows_text.h"

namespace kestrova::platform {
namespace {

// A top-level window of this test, destroyed when it goes.
class OwnWindow {
public:
    // The style lacks WS_VISIBLE, so the window starts hidden, which the test's first check relies
    // on. If creation fails, the handle stays null and the caller has to check handle().
    explicit OwnWindow(const std::wstring& title) {
        WNDCLASSW window_class{};
        window_class.lpfnWndProc = ::DefWindowProcW;
        window_class.hInstance = ::GetModuleHandleW(nullptr);
        window_class.lpszClassName = L"KestrovaPlatformTestWindow";
        ::RegisterClassW(&window_class);  // fails harmlessly the second time
        handle_ =
            ::CreateWindowExW(0, window_class.lpszClassName, title.c_str(), WS_OVERLAPPEDWINDOW, 0,
                              0, 320, 200, nullptr, nullptr, window_class.hInstance, nullptr);
    }
    // DestroyWindow works only on the thread that created the window, so the object has to end on
    // the thread that made it.
    ~OwnWindow() {
        if (handle_ != nullptr) {
            ::DestroyWindow(handle_);
        }
    }
    // A copy would hold the same handle and destroy the window twice.
    OwnWindow(const OwnWindow&) = delete;
    OwnWindow& operator=(const OwnWindow&) = delete;

    HWND handle() const { return handle_; }

private:
    HWND handle_ = nullptr;
};

// Narrows the desktop's whole list to one handle, so other programs' windows cannot affect the
// result. It keeps every match, so a window listed twice gives a size of 2 and fails the test.
std::vector<TopLevelWindow> listed_as(HWND handle) {
    std::vector<TopLevelWindow> found;
    for (const auto& window : visible_top_level_windows()) {
        if (window.handle == reinterpret_cast<std::uintptr_t>(handle)) {
            found.push_back(window);
        }
    }
    return found;
}

TEST(TopLevelWindows, ListsVisibleWindowsWithTheirTitlesAndRestoresThem) {
    const std::wstring title = L"Kestrova v1 \u2014 caf\u00e9 \u2603 \u65e5\u672c";
    const OwnWindow window(title);
    ASSERT_NE(window.handle(), nullptr) << win32::last_error_text();
    EXPECT_TRUE(listed_as(window.handle()).empty()) << "a hidden window is not listed";

    ::ShowWindow(window.handle(), SW_SHOWMINNOACTIVE);
    // A minimized window still carries WS_VISIBLE, so it has to be listed although nothing of it
    // shows on the desktop.
    const auto listed = listed_as(window.handle());
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].title, win32::narrow(title));
    // Without this, the IsIconic check after restore_and_focus() could pass with nothing having
    // been restored.
    ASSERT_TRUE(::IsIconic(window.handle()));

    restore_and_focus(listed[0]);
    EXPECT_FALSE(::IsIconic(window.handle()));
    EXPECT_TRUE(::IsWindowVisible(window.handle()));
}

}  // namespace
}  // namespace kestrova::platform
