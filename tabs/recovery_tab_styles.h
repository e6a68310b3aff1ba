#pragma once

// The Recovery tab's looks, each in one place.

namespace kestrova::recovery_tab_style {

inline constexpr const char* kRefreshButton =
    "QPushButton { background-color: #95a5a6; color: white; font-weight: bold;"
    " padding: 6px 12px; border-radius: 4px; }"
    "QPushButton:hover { background-color: #7f8c8d; }";

// For a moment after a refresh.
inline constexpr const char* kRefreshedButton =
    "QPushButton { background-color: #27ae60; color: white; font-weight: bold;"
    " padding: 6px 12px; border-radius: 4px; }";

inline constexpr const char* kRestoreOriginalButton =
    "QPushButton { background-color: #3498db; color: white; font-weight: bold;"
    " padding: 8px; border-radius: 4px; }"
    "QPushButton:hover { background-color: #2980b9; }"
    "QPushButton:disabled { background-color: #95a5a6; }";

inline constexpr const char* kCompareButton =
    "QPushButton { background-color: #9b59b6; color: white; font-weight: bold;"
    " padding: 8px; border-radius: 4px; }"
    "QPushButton:hover { background-color: #8e44ad; }"
    "QPushButton:disabled { background-color: #95a5a6; }";

// A catalogue that could not be read.
inline constexpr const char* kCatalogueNotice =
    "QLabel { color: #8a4b00; background-color: #fdf2e3; padding: 5px; border-radius: 3px; }";

inline constexpr const char* kNoFileLabel = "QLabel { color: #7f8c8d; font-style: italic; }";
inline constexpr const char* kFileLabel = "QLabel { color: #2c3e50; }";

}  // namespace kestrova::recovery_tab_style
