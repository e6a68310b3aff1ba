/*
 * Holds the Qt style sheets that the wizard's pages pass to setStyleSheet(). They are inline
 * constants, so every source file shares one definition, and callers wrap them in QLatin1String,
 * so the text has to stay within Latin-1.
 */
#pragma once

// The first-run wizard's looks, each in one place.

namespace kestrova::wizard_style {

// The folder page.
inline constexpr const char* kTipsGroup =
    "QGroupBox { background-color: #f0f8ff; border: 1px solid #4a90e2; border-radius: 5px;"
    " margin-top: 10px; padding: 10px; }"
    "QGroupBox::title { color: #4a90e2; font-weight: bold; }";
// Also used by the welcome page for its link to the terms.
inline constexpr const char* kSmallText = "QLabel { font-size: 11px; }";
// The two child steps reach the viewport and then the widget inside it; both would otherwise paint
// their own background over the page.
inline constexpr const char* kTransparentScrollArea =
    "QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }";
inline constexpr const char* kGreyNote = "QLabel { font-size: 10px; color: #666; }";
// The hover rule changes only the background; the other properties still come from the first rule.
inline constexpr const char* kCalculateButton =
    "QPushButton { background-color: #3498db; color: white; font-weight: bold;"
    " padding: 4px 12px; border-radius: 3px; }"
    "QPushButton:hover { background-color: #2980b9; }";
inline constexpr const char* kSizeLabel = "QLabel { color: #27ae60; }";

// The welcome page.
inline constexpr const char* kSecurityNote =
    "QLabel { font-size: 11px; background-color: #fff3cd; padding: 10px;"
    " border-left: 4px solid #ffc107; }";
// The three-digit colour is short for #ffeeee.
inline constexpr const char* kLegalNotice =
    "QLabel { background-color: #fee; padding: 10px; border-left: 4px solid #c0392b; }";

// The location page.
inline constexpr const char* kLocationDescription = "QLabel { color: #d35400; }";
inline constexpr const char* kLocationWarning = "QLabel { color: #c0392b; font-weight: bold; }";
inline constexpr const char* kStorageTipsGroup =
    "QGroupBox { background-color: #f0fff4; border: 1px solid #48bb78; border-radius: 5px;"
    " margin-top: 10px; padding: 10px; }"
    "QGroupBox::title { color: #48bb78; font-weight: bold; }";

// The schedule page.
inline constexpr const char* kScheduleTip = "QLabel { color: #2980b9; }";

}  // namespace kestrova::wizard_style
