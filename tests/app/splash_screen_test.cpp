/*
 * Checks the splash card by drawing it and measuring where each colour ends up. pixels_of() finds
 * the box around one colour, and off_centre() tells how far that box is from the middle. The tests
 * compare these boxes with compute_layout() and with fixed limits, so text is located by its
 * colour and never read. expect_common_card() holds the checks shared by cards with and without an
 * icon.
 */
#include "app/splash_screen.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <cstdlib>

#include "tests/support/test_environment.h"

namespace kestrova {
namespace {

// Compares channel by channel and ignores alpha. The tolerance admits slightly blended edge
// pixels: with 12, a red of 243 still matches 255, but 242 does not.
bool near_colour(QRgb pixel, QRgb colour, int tolerance = 12) {
    return std::abs(qRed(pixel) - qRed(colour)) <= tolerance &&
           std::abs(qGreen(pixel) - qGreen(colour)) <= tolerance &&
           std::abs(qBlue(pixel) - qBlue(colour)) <= tolerance;
}

// The smallest rectangle holding every pixel of (about) `colour` inside `area`.
QRect pixels_of(const QImage& image, QRgb colour, QRect area = {}) {
    // A null area, the default, means the whole image.
    if (area.isNull()) {
        area = image.rect();
    }
    // Starts null, and uniting a null rectangle with a pixel gives just that pixel. If nothing
    // matches it stays null, which callers test with isNull().
    QRect box;
    // bottom() and right() are the last row and column inside a QRect, hence <= in both loops.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (near_colour(image.pixel(x, y), colour)) {
                box |= QRect(x, y, 1, 1);
            }
        }
    }
    return box;
}

// Twice the distance of a box's centre from the image's centre line.
int off_centre(const QRect& box, int extent) {
    // Doubling keeps the result whole when the centre falls between two pixels. In an extent of
    // 500, a box from 100 to 399 gives 100 + 399 - 499 = 0; a positive result lies to the right.
    return box.left() + box.right() - (extent - 1);
}

std::filesystem::path icon_file(const QSize& size, QRgb colour) {
    const auto file = test::make_scratch_dir("resources") / splash::kIconFileName;
    QImage icon(size, QImage::Format_RGB32);
    icon.fill(colour);
    EXPECT_TRUE(icon.save(QString::fromStdString(file.string()), "PNG"));
    return file;
}

// What every card shares: size, background, the two lines below the title.
void expect_common_card(const QImage& card) {
    // A failed ASSERT leaves only this helper; the calling test carries on.
    ASSERT_EQ(card.size(), QSize(splash::kWidth, splash::kHeight));
    for (const QPoint corner : {QPoint(0, 0), QPoint(499, 0), QPoint(0, 299), QPoint(499, 299)}) {
        // The mask drops alpha, so only the colour channels are compared.
        EXPECT_EQ(card.pixel(corner) & 0xffffff, splash::kBackground & 0xffffff);
    }
    const QRect status = pixels_of(card, splash::kStatusColour);
    ASSERT_FALSE(status.isNull());
    EXPECT_GE(status.top(), 199);
    // The limit is in doubled units, so 3 allows one and a half pixels for uneven space around the
    // glyphs.
    EXPECT_LE(std::abs(off_centre(status, splash::kWidth)), 3);

    const QRect version = pixels_of(card, splash::kVersionColour);
    ASSERT_FALSE(version.isNull());
    EXPECT_LE(version.bottom(), 279);
    EXPECT_GT(version.top(), status.bottom());
    EXPECT_LE(std::abs(off_centre(version, splash::kWidth)), 3);
}

TEST(SplashScreen, IconAndTitleShareTheCentreLine) {
    const QRgb red = qRgb(255, 0, 0);
    // A tall icon scales to 64 x 128: the title still starts 128 pixels to
    // the right of the icon's left edge.
    const auto file = icon_file(QSize(32, 64), red);
    const QImage card = splash::render_pixmap(file, "1.15.92").toImage();
    expect_common_card(card);

    // Passing the card makes the metrics use its resolution, so text widths match what was drawn
    // on it.
    const QFontMetrics metrics(splash::title_font(), &card);
    // The 128-pixel icon slot and the title are centred as one row. A title 151 wide would give
    // (500 - 279) / 2 = 110.5, floored to 110.
    const int x0 =
        static_cast<int>(std::floor((500.0 - (128 + metrics.horizontalAdvance("Kestrova"))) / 2.0));
    const splash::Layout layout = splash::compute_layout(QSize(64, 128), metrics);
    ASSERT_TRUE(layout.icon.has_value());
    // The icon spans 128 rows from 56, so its middle is at 120, the height from which the title's
    // baseline is also worked out.
    EXPECT_EQ(*layout.icon, QRect(x0, 56, 64, 128));
    EXPECT_EQ(layout.title_baseline_start, QPoint(x0 + 128, 120 + metrics.height() / 3));

    EXPECT_EQ(pixels_of(card, red), *layout.icon);
    const QRect title = pixels_of(card, splash::kTitleColour);
    ASSERT_FALSE(title.isNull());
    EXPECT_GE(title.left(), x0 + 128);
    // The first glyph may begin a little right of its origin, so up to 8 pixels are allowed.
    EXPECT_LE(title.left(), x0 + 128 + 8);
    EXPECT_LE(title.bottom(), layout.title_baseline_start.y());
    EXPECT_GE(title.top(), layout.title_baseline_start.y() - metrics.ascent());
    // The rest of the icon slot stays empty.
    EXPECT_TRUE(pixels_of(card, splash::kTitleColour, QRect(x0 + 64, 0, 64, 300)).isNull());
}

TEST(SplashScreen, WithoutAUsableIconTheTitleIsCentred) {
    const auto folder = test::make_scratch_dir("resources");
    // This file exists but cannot be decoded, while the "missing" one is never created; both must
    // give the same card.
    test::write_file(folder / "broken" / splash::kIconFileName, "not an image");
    for (const auto& file :
         {folder / "missing" / splash::kIconFileName, folder / "broken" / splash::kIconFileName}) {
        SCOPED_TRACE(file.string());
        const QImage card = splash::render_pixmap(file, "1.15.92").toImage();
        expect_common_card(card);
        const QRect title = pixels_of(card, splash::kTitleColour);
        ASSERT_FALSE(title.isNull());
        EXPECT_LE(std::abs(off_centre(title, splash::kWidth)), 4);
        // The line box is centred; the glyphs sit above its descent.
        const QFontMetrics metrics(splash::title_font(), &card);
        // In doubled units, one line height allows the glyphs to sit up to half a line from the
        // middle.
        EXPECT_LE(std::abs(title.top() + title.bottom() - 299), metrics.height());
        EXPECT_FALSE(splash::compute_layout(std::nullopt, metrics).icon.has_value());
    }
}

TEST(SplashScreen, IsAFramelessWindowOnTop) {
    // The path is a folder, not an icon file. The variable may share the namespace's name because
    // lookup before :: skips variables.
    const auto splash = splash::make_splash_screen(test::make_scratch_dir("none"), "1.15.92");
    EXPECT_EQ(splash->pixmap().size(), QSize(500, 300));
    EXPECT_TRUE(splash->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(splash->windowFlags().testFlag(Qt::FramelessWindowHint));
}

}  // namespace
}  // namespace kestrova
