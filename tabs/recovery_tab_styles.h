#pragma once

// The Recovery tab's looks, each in one place; the colours come from the
// shared palette.

#include "app/services/palette.h"

namespace kestrova::recovery_tab_style {

using palette::join;

inline constexpr auto kRefreshButton =
    join("QPushButton { background-color: ", palette::kGrey,
         "; color: white; font-weight: bold; padding: 6px 12px; border-radius: 4px; }"
         "QPushButton:hover { background-color: ",
         palette::kDarkGrey, "; }");

// For a moment after a refresh.
inline constexpr auto kRefreshedButton =
    join("QPushButton { background-color: ", palette::kGreen,
         "; color: white; font-weight: bold; padding: 6px 12px; border-radius: 4px; }");

inline constexpr auto kRestoreOriginalButton =
    join("QPushButton { background-color: ", palette::kBlue,
         "; color: white; font-weight: bold; padding: 8px; border-radius: 4px; }"
         "QPushButton:hover { background-color: ",
         palette::kBlueHover,
         "; }"
         "QPushButton:disabled { background-color: ",
         palette::kGrey, "; }");

inline constexpr auto kCompareButton = join(
    "QPushButton { background-color: #9b59b6; color: white; font-weight: bold;"
    " padding: 8px; border-radius: 4px; }"
    "QPushButton:hover { background-color: #8e44ad; }"
    "QPushButton:disabled { background-color: ",
    palette::kGrey, "; }");

// A catalogue that could not be read.
inline constexpr auto kCatalogueNotice = join("QLabel { color: ", palette::kNoticeText,
                                              "; background-color: ", palette::kNoticeBackground,
                                              "; padding: 5px; border-radius: 3px; }");

inline constexpr auto kNoFileLabel =
    join("QLabel { color: ", palette::kDarkGrey, "; font-style: italic; }");
inline constexpr auto kFileLabel = join("QLabel { color: ", palette::kInk, "; }");

}  // namespace kestrova::recovery_tab_style
