#pragma once

// The colours that the screens share, and the joining of a style sheet from
// literal pieces and these colours when the program is compiled, so that
// each style sheet stays a constant and each colour is spelled once.

#include <QLatin1StringView>
#include <cstddef>

namespace kestrova::palette {

// The run, save and "done" actions; their hover.
inline constexpr char kGreen[] = "#27ae60";
inline constexpr char kGreenHover[] = "#229954";
// Actions that open or restore; their hover.
inline constexpr char kBlue[] = "#3498db";
inline constexpr char kBlueHover[] = "#2980b9";
// Shut down and install; their hover, also the location page's caution.
inline constexpr char kOrange[] = "#e67e22";
inline constexpr char kOrangeHover[] = "#d35400";
// Cancel and change; the darker red of warnings and errors.
inline constexpr char kRed[] = "#e74c3c";
inline constexpr char kDarkRed[] = "#c0392b";
// Disabled and secondary buttons; muted texts and their hover.
inline constexpr char kGrey[] = "#95a5a6";
inline constexpr char kDarkGrey[] = "#7f8c8d";
// Body text that stands out from the default.
inline constexpr char kInk[] = "#2c3e50";
// A catalogue that could not be read: its text and background.
inline constexpr char kNoticeText[] = "#8a4b00";
inline constexpr char kNoticeBackground[] = "#fdf2e3";

// The buttons in the system's own look: room beside the text, which the
// style alone leaves touching the frame with some fonts.
inline constexpr char kPlainButton[] = "QPushButton { padding: 4px 12px; }";

// A style sheet of `Length` characters, joined when compiled; read it as
// QLatin1StringView (QLatin1String(sheet)).
template <std::size_t Length>
struct StyleSheet {
    char text[Length + 1] = {};

    constexpr operator QLatin1StringView() const {
        return QLatin1StringView(text, static_cast<qsizetype>(Length));
    }
};

// The pieces one after the other, without their terminating zeros.
template <std::size_t... Sizes>
constexpr StyleSheet<((Sizes - 1) + ...)> join(const char (&... pieces)[Sizes]) {
    StyleSheet<((Sizes - 1) + ...)> sheet;
    std::size_t at = 0;
    const auto append = [&sheet, &at](const char* piece, std::size_t size) {
        for (std::size_t index = 0; index + 1 < size; ++index) {
            sheet.text[at++] = piece[index];
        }
    };
    (append(pieces, Sizes), ...);
    return sheet;
}

}  // namespace kestrova::palette
