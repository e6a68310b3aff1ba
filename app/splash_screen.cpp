#include "app/splash_screen.h"

#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <cmath>

#include "app/settings/path_text.h"

namespace kestrova::splash {
namespace {

constexpr const char* kFontFamily = "Segoe UI";

// The icon scaled into its slot, or nothing when it cannot be had.
std::optional<QPixmap> load_scaled_icon(const std::filesystem::path& icon_file) {
    std::error_code ignored;
    // With an error code passed, a path that cannot be examined counts as no file instead of
    // throwing.
    if (!std::filesystem::is_regular_file(icon_file, ignored)) {
        return std::nullopt;
    }
    QImageReader reader(path_to_qstring(icon_file));
    const QImage image = reader.read();
    if (image.isNull()) {
        return std::nullopt;
    }
    // The longer side becomes 128, so the result may be smaller than the slot: a 256 x 128 icon
    // becomes 128 x 64.
    QPixmap scaled = QPixmap::fromImage(image).scaled(kIconSlot, kIconSlot, Qt::KeepAspectRatio,
                                                      Qt::SmoothTransformation);
    if (scaled.isNull()) {
        return std::nullopt;
    }
    return scaled;
}

}  // namespace

QFont title_font() {
    QFont font(QLatin1String(kFontFamily), 36);
    font.setBold(true);
    return font;
}

QFont status_font() {
    return QFont(QLatin1String(kFontFamily), 12);
}

Layout compute_layout(std::optional<QSize> icon_size, const QFontMetrics& title_metrics) {
    Layout layout;
    if (icon_size) {
        const int text_width = title_metrics.horizontalAdvance(QString::fromLatin1(kTitle));
        // For a title 232 wide, (500 - 360) / 2 puts the slot at 70 and the title at 198. floor
        // also rounds down when a wide title makes the difference negative: -29 gives -15, where
        // integer division would give -14.
        const int x0 = static_cast<int>(
            std::floor(static_cast<double>(kWidth - (kIconSlot + text_width)) / 2.0));
        layout.icon = QRect(QPoint(x0, kCentreLine - kIconSlot / 2), *icon_size);
        // Text drawn at a point stands on its baseline, so the point lies below the centre line: a
        // font height of 60 gives 120 + 20 = 140.
        layout.title_baseline_start =
            QPoint(x0 + kIconSlot, kCentreLine + title_metrics.height() / 3);
    }
    layout.title_box = QRect(0, 0, kWidth, kHeight);
    layout.status_box = QRect(0, kStatusTop, kWidth, kHeight - kStatusTop);
    layout.version_box = QRect(0, 0, kWidth, kHeight - kVersionBottomMargin);
    return layout;
}

QPixmap render_pixmap(const std::filesystem::path& icon_file, const QString& version) {
    QPixmap pixmap(kWidth, kHeight);
    pixmap.fill(QColor(kBackground));

    const std::optional<QPixmap> icon = load_scaled_icon(icon_file);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    painter.setFont(title_font());
    painter.setPen(QColor(kTitleColour));
    const Layout layout = compute_layout(icon ? std::optional<QSize>(icon->size()) : std::nullopt,
                                         painter.fontMetrics());
    if (icon && layout.icon) {
        painter.drawPixmap(layout.icon->topLeft(), *icon);
        painter.drawText(layout.title_baseline_start, QString::fromLatin1(kTitle));
    } else {
        painter.drawText(layout.title_box, Qt::AlignCenter, QString::fromLatin1(kTitle));
    }

    painter.setFont(status_font());
    painter.setPen(QColor(kStatusColour));
    painter.drawText(layout.status_box, Qt::AlignHCenter | Qt::AlignTop,
                     QCoreApplication::translate("SplashScreen", kStatus));
    painter.setPen(QColor(kVersionColour));
    painter.drawText(layout.version_box, Qt::AlignHCenter | Qt::AlignBottom,
                     QStringLiteral("v") + version);
    painter.end();
    return pixmap;
}

std::unique_ptr<QSplashScreen> make_splash_screen(const std::filesystem::path& resource_folder,
                                                  const QString& version) {
    return std::make_unique<QSplashScreen>(render_pixmap(resource_folder / kIconFileName, version),
                                           Qt::WindowStaysOnTopHint);
}

}  // namespace kestrova::splash
