#pragma once

// The desktop whose words the program's texts use: where a screen names
// the system ("when Windows starts", "the C: drive", "Windows Explorer"),
// it keeps one table of such texts with an entry per desktop. Every table
// is compiled on every system, so that the tests of one system check the
// texts of the other; the build gives the default.

namespace kestrova::platform {

enum class Desktop { windows, linux_desktop };

// The desktop this program was built for.
Desktop this_desktop();

// One screen's texts for each desktop.
template <typename Texts>
struct DesktopTexts {
    Texts windows;
    Texts linux_desktop;

    constexpr const Texts& operator[](Desktop desktop) const {
        return desktop == Desktop::windows ? windows : linux_desktop;
    }
};

}  // namespace kestrova::platform
