/*
 * Supplies the sizes and Qt style sheets of the Settings tab as compile-time constants. The
 * integration panel wraps the strings in QLatin1String when it sets a style, so they must stay
 * within Latin-1. Because the constants are inline, several source files can include them without
 * clashing definitions.
 */
#pragma once

// The Settings tab's looks, each in one place.

namespace kestrova::settings_tab_style {

inline constexpr int kContentMargin = 20;
inline constexpr int kContentSpacing = 15;
inline constexpr int kTitlePointSize = 18;
inline constexpr int kFolderListMaximumHeight = 100;
inline constexpr int kLargeButtonMinimumHeight = 35;

inline constexpr const char* kDirectoryWarning =
    "QLabel { color: #c0392b; background-color: #fadbd8; padding: 10px; border-radius: 4px; }";
inline constexpr const char* kChangeFoldersButton =
    "QPushButton { background-color: #3498db; color: white; padding: 5px 15px; }";
// Adjacent literals join into one string, so this is a single style sheet with two rules: one for
// the list's frame and one for the spacing of its rows.
inline constexpr const char* kFolderList =
    "QListWidget { background-color: #f8f9fa; border: 1px solid #dee2e6; border-radius: 4px;"
    " padding: 5px; }"
    "QListWidget::item { padding: 3px; }";
inline constexpr const char* kChangeLocationButton =
    "QPushButton { background-color: #e74c3c; color: white; }";
inline constexpr const char* kSaveButton =
    "QPushButton { background-color: #27ae60; color: white; font-weight: bold;"
    " padding: 8px 20px; border-radius: 4px; }"
    "QPushButton:hover { background-color: #229954; }";

// The integration panel.
inline constexpr const char* kInstalledStatus = "QLabel { color: #27ae60; font-weight: bold; }";
// show_status() swaps this with kInstalledStatus. They differ only in colour, so the label keeps
// its weight when the state changes.
inline constexpr const char* kNotInstalledStatus = "QLabel { color: #c0392b; font-weight: bold; }";
// The :disabled rule stands after :hover on purpose to keep: between equally specific rules, Qt
// applies the later one.
inline constexpr const char* kInstallContextMenuButton =
    "QPushButton { background-color: #e67e22; color: white; font-weight: bold;"
    " padding: 6px 15px; border-radius: 4px; }"
    "QPushButton:hover { background-color: #d35400; }"
    // Disabled (the entry is installed) it must not look like an offer.
    "QPushButton:disabled { background-color: #95a5a6; }";
// Applied to the tip below the three shutdown rows.
inline constexpr const char* kTrayNote =
    "QLabel { color: #7f8c8d; font-size: 10px; padding: 5px; }";

// The about panel.
inline constexpr const char* kVersionLabel = "QLabel { font-size: 12px; }";
inline constexpr int kAboutSpacing = 10;
inline constexpr const char* kCheckUpdatesButton =
    "QPushButton { background-color: #3498db; color: white; font-weight: bold;"
    " padding: 8px 20px; border-radius: 4px; }"
    "QPushButton:hover { background-color: #2980b9; }";
// Its resting grey equals the disabled background of kInstallContextMenuButton, but here it
// belongs to an enabled button; the hover rule darkens it.
inline constexpr const char* kVisitWebsiteButton =
    "QPushButton { background-color: #95a5a6; color: white; font-weight: bold;"
    " padding: 8px 20px; border-radius: 4px; }"
    "QPushButton:hover { background-color: #7f8c8d; }";

// The exclusion list's built-in entries, which cannot be removed.
inline constexpr const char* kBuiltinPatternColour = "#7f8c8d";

}  // namespace kestrova::settings_tab_style
