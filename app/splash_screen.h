#pragma once

// The splash screen shown while the main window is built: a 500 x 300 green
// card with the program's icon and name, "Starting..." and the version.

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QSplashScreen>
#include <QString>
#include <filesystem>
#include <memory>
#include <optional>

namespace kestrova::splash {

inline constexpr int kWidth = 500;
inline constexpr int kHeight = 300;
inline constexpr int kIconSlot = 128;                      // the icon's box, also the text's offset
inline constexpr int kCentreLine = kHeight / 2 - 30;       // icon and title centre on it
inline constexpr int kStatusTop = (kHeight - 1) / 2 + 50;  // the centre row plus 50
inline constexpr int kVersionBottomMargin = 20;

inline constexpr QRgb kBackground = qRgb(39, 174, 96);
inline constexpr QRgb kTitleColour = qRgb(255, 255, 255);
inline constexpr QRgb kStatusColour = qRgb(200, 200, 255);
inline constexpr QRgb kVersionColour = qRgb(150, 150, 200);

inline constexpr const char* kIconFileName = "kvx_icon.png";
inline constexpr const char* kTitle = "Kestrova";
inline constexpr const char* kStatus = QT_TRANSLATE_NOOP("SplashScreen", "Starting...");

QFont title_font();   // "Segoe UI", 36 points, bold
QFont status_font();  // "Segoe UI", 12 points

// Where everything goes. With an icon, the icon's top-left corner sits at
// (x0, kCentreLine - 64), where x0 centres the icon slot and the title
// together, and the title's baseline starts kIconSlot to the right of x0.
struct Layout {
    std::optional<QRect> icon;    // the scaled icon's place, when there is one
    QPoint title_baseline_start;  // with an icon
    QRect title_box;              // without an icon: the title is centred in it
    QRect status_box;             // "Starting...": centred, at its top
    QRect version_box;            // "v{version}": centred, at its bottom
};

// The layout for a scaled icon of `icon_size` (none: the text-only card),
// with the title measured by `title_metrics`.
Layout compute_layout(std::optional<QSize> icon_size, const QFontMetrics& title_metrics);

// The splash image. `icon_file` is read when it exists; a missing or
// unreadable icon gives the text-only card.
QPixmap render_pixmap(const std::filesystem::path& icon_file, const QString& version);

// A frameless splash window that stays on top, showing the card for the
// icon in `resource_folder`. A click on it closes it.
std::unique_ptr<QSplashScreen> make_splash_screen(const std::filesystem::path& resource_folder,
                                                  const QString& version);

}  // namespace kestrova::splash
