#pragma once

// The first-run wizard's looks, each in one place; the colours the screens
// share come from the palette.

#include "app/services/palette.h"

namespace kestrova::wizard_style {

using palette::join;

// The folder page.
inline constexpr const char* kTipsGroup =
    "QGroupBox { background-color: #f0f8ff; border: 1px solid #4a90e2; border-radius: 5px;"
    " margin-top: 10px; padding: 10px; }"
    "QGroupBox::title { color: #4a90e2; font-weight: bold; }";
inline constexpr const char* kSmallText = "QLabel { font-size: 11px; }";
inline constexpr const char* kTransparentScrollArea =
    "QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }";
inline constexpr const char* kGreyNote = "QLabel { font-size: 10px; color: #666; }";
inline constexpr auto kCalculateButton =
    join("QPushButton { background-color: ", palette::kBlue,
         "; color: white; font-weight: bold; padding: 4px 12px; border-radius: 3px; }"
         "QPushButton:hover { background-color: ",
         palette::kBlueHover, "; }");
inline constexpr auto kSizeLabel = join("QLabel { color: ", palette::kGreen, "; }");

// The welcome page.
inline constexpr const char* kSecurityNote =
    "QLabel { font-size: 11px; background-color: #fff3cd; padding: 10px;"
    " border-left: 4px solid #ffc107; }";
inline constexpr auto kLegalNotice =
    join("QLabel { background-color: #fee; padding: 10px; border-left: 4px solid ",
         palette::kDarkRed, "; }");

// The location page.
inline constexpr auto kLocationDescription = join("QLabel { color: ", palette::kOrangeHover, "; }");
inline constexpr auto kLocationWarning =
    join("QLabel { color: ", palette::kDarkRed, "; font-weight: bold; }");
inline constexpr const char* kStorageTipsGroup =
    "QGroupBox { background-color: #f0fff4; border: 1px solid #48bb78; border-radius: 5px;"
    " margin-top: 10px; padding: 10px; }"
    "QGroupBox::title { color: #48bb78; font-weight: bold; }";

// The schedule page.
inline constexpr auto kScheduleTip = join("QLabel { color: ", palette::kBlueHover, "; }");

}  // namespace kestrova::wizard_style
