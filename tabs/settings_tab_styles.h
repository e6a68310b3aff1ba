#pragma once

// The Settings tab's looks, each in one place; the colours come from the
// shared palette.

#include <cstddef>

#include "app/services/palette.h"

namespace kestrova::settings_tab_style {

using palette::join;

inline constexpr int kContentMargin = 20;
inline constexpr int kContentSpacing = 15;
inline constexpr int kTitlePointSize = 18;
inline constexpr int kFolderListMaximumHeight = 100;
inline constexpr int kLargeButtonMinimumHeight = 35;

inline constexpr auto kDirectoryWarning =
    join("QLabel { color: ", palette::kDarkRed,
         "; background-color: #fadbd8; padding: 10px; border-radius: 4px; }");
inline constexpr auto kChangeFoldersButton = join(
    "QPushButton { background-color: ", palette::kBlue, "; color: white; padding: 5px 15px; }");
inline constexpr const char* kFolderList =
    "QListWidget { background-color: #f8f9fa; border: 1px solid #dee2e6; border-radius: 4px;"
    " padding: 5px; }"
    "QListWidget::item { padding: 3px; }";
inline constexpr auto kChangeLocationButton =
    join("QPushButton { background-color: ", palette::kRed, "; color: white; }");
// The wide buttons: one colour, a darker one under the pointer.
template <std::size_t ColourSize, std::size_t HoverSize>
constexpr auto wide_button(const char (&colour)[ColourSize], const char (&hover)[HoverSize]) {
    return join("QPushButton { background-color: ", colour,
                "; color: white; font-weight: bold; padding: 8px 20px; border-radius: 4px; }"
                "QPushButton:hover { background-color: ",
                hover, "; }");
}

inline constexpr auto kSaveButton = wide_button(palette::kGreen, palette::kGreenHover);

// A line that says what an option keeps or does.
inline constexpr auto kHint = join("QLabel { color: ", palette::kDarkGrey, "; }");

// The integration panel.
inline constexpr auto kInstalledStatus =
    join("QLabel { color: ", palette::kGreen, "; font-weight: bold; }");
inline constexpr auto kNotInstalledStatus =
    join("QLabel { color: ", palette::kDarkRed, "; font-weight: bold; }");
inline constexpr auto kInstallContextMenuButton =
    join("QPushButton { background-color: ", palette::kOrange,
         "; color: white; font-weight: bold; padding: 6px 15px; border-radius: 4px; }"
         "QPushButton:hover { background-color: ",
         palette::kOrangeHover,
         "; }"
         // Disabled (the entry is installed) it must not look like an offer.
         "QPushButton:disabled { background-color: ",
         palette::kGrey, "; }");
inline constexpr auto kTrayNote =
    join("QLabel { color: ", palette::kDarkGrey, "; font-size: 10px; padding: 5px; }");

// The about panel.
inline constexpr const char* kVersionLabel = "QLabel { font-size: 12px; }";
inline constexpr int kAboutSpacing = 10;
// Grey while the check runs: a button that says "Checking..." cannot be
// pressed, and must not look as if it could.
inline constexpr auto kCheckUpdatesButton =
    join(wide_button(palette::kBlue, palette::kBlueHover).text,
         "QPushButton:disabled { background-color: ", palette::kGrey, "; }");
inline constexpr auto kVisitWebsiteButton = wide_button(palette::kGrey, palette::kDarkGrey);

// The exclusion list's built-in entries, which cannot be removed.
inline constexpr const char* kBuiltinPatternColour = palette::kDarkGrey;

}  // namespace kestrova::settings_tab_style
