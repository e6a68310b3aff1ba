#pragma once

// The Backup tab's looks, each in one place.

namespace kestrova::backup_tab_style {

inline constexpr const char* kRunButton =
    "QPushButton { background-color: #27ae60; color: white; font-size: 14px;"
    " font-weight: bold; border-radius: 5px; }"
    "QPushButton:hover { background-color: #229954; }"
    "QPushButton:disabled { background-color: #95a5a6; }";

inline constexpr const char* kCancelButton =
    "QPushButton { background-color: #e74c3c; color: white; font-size: 14px;"
    " font-weight: bold; border-radius: 5px; }"
    "QPushButton:hover { background-color: #c0392b; }"
    "QPushButton:disabled { background-color: #95a5a6; }";

inline constexpr const char* kShutdownButton =
    "QPushButton { background-color: #e67e22; color: white; font-size: 14px;"
    " font-weight: bold; border-radius: 5px; }"
    "QPushButton:hover { background-color: #d35400; }"
    "QPushButton:disabled { background-color: #95a5a6; }";

inline constexpr const char* kBoldLabel = "font-weight: bold;";
inline constexpr const char* kDirectoryLabel = "color: #2c3e50;";
inline constexpr const char* kOverallLabel = "font-weight: bold; font-size: 11pt; color: #2c3e50;";
inline constexpr const char* kFileProgressLabel = "font-weight: bold; color: #2c3e50;";
inline constexpr const char* kCurrentFileLabel =
    "font-size: 11px; color: #2c3e50; background-color: #ecf0f1; padding: 5px;"
    " border-radius: 3px;";

// A catalogue that could not be read.
inline constexpr const char* kCatalogueNotice =
    "color: #8a4b00; background-color: #fdf2e3; padding: 5px; border-radius: 3px;";

inline constexpr const char* kOverallProgressBar =
    "QProgressBar { border: 2px solid #bdc3c7; border-radius: 5px; text-align: center;"
    " height: 25px; background-color: #ecf0f1; }"
    "QProgressBar::chunk { background-color: #27ae60; }";

inline constexpr int kButtonMinimumHeight = 40;

}  // namespace kestrova::backup_tab_style
