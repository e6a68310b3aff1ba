#pragma once

// The Backup tab's looks, each in one place; the colours come from the
// shared palette.

#include <cstddef>

#include "app/services/palette.h"

namespace kestrova::backup_tab_style {

using palette::join;

// The three large buttons: one colour, a darker one under the pointer, grey
// while disabled.
template <std::size_t ColourSize, std::size_t HoverSize>
constexpr auto large_button(const char (&colour)[ColourSize], const char (&hover)[HoverSize]) {
    return join("QPushButton { background-color: ", colour,
                "; color: white; font-size: 14px; font-weight: bold; border-radius: 5px; }"
                "QPushButton:hover { background-color: ",
                hover,
                "; }"
                "QPushButton:disabled { background-color: ",
                palette::kGrey, "; }");
}

inline constexpr auto kRunButton = large_button(palette::kGreen, palette::kGreenHover);
inline constexpr auto kCancelButton = large_button(palette::kRed, palette::kDarkRed);
inline constexpr auto kShutdownButton = large_button(palette::kOrange, palette::kOrangeHover);

inline constexpr const char* kBoldLabel = "font-weight: bold;";
inline constexpr auto kDirectoryLabel = join("color: ", palette::kInk, ";");
inline constexpr auto kOverallLabel =
    join("font-weight: bold; font-size: 11pt; color: ", palette::kInk, ";");
inline constexpr auto kFileProgressLabel = join("font-weight: bold; color: ", palette::kInk, ";");
inline constexpr auto kCurrentFileLabel =
    join("font-size: 11px; color: ", palette::kInk,
         "; background-color: #ecf0f1; padding: 5px; border-radius: 3px;");

// A catalogue that could not be read.
inline constexpr auto kCatalogueNotice =
    join("color: ", palette::kNoticeText, "; background-color: ", palette::kNoticeBackground,
         "; padding: 5px; border-radius: 3px;");

inline constexpr auto kOverallProgressBar = join(
    "QProgressBar { border: 2px solid #bdc3c7; border-radius: 5px; text-align: center;"
    " height: 25px; background-color: #ecf0f1; }"
    "QProgressBar::chunk { background-color: ",
    palette::kGreen, "; }");

inline constexpr int kButtonMinimumHeight = 40;

}  // namespace kestrova::backup_tab_style
