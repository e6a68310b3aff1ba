// The window's texts on a dark desktop: the application sets its own light
// palette with the Fusion style, so the style sheets' colours, chosen
// against a light ground, stay readable whatever palette the desktop gives.
// Readable is measured on the rendered pixels, as a user would see them.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QSettings>
#include <QStyle>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "app/main_window.h"
#include "app/startup.h"
#include "tabs/backup_tab.h"
#include "tabs/file_tree_items.h"
#include "tabs/recovery_tab.h"
#include "tabs/settings_tab.h"
#include "tests/app/services/support/fake_clock.h"
#include "tests/app/services/support/scripted_dialogs.h"
#include "tests/app/support/fake_tray_icon.h"
#include "tests/app/support/quiet_window.h"
#include "tests/support/test_environment.h"

namespace kestrova {
namespace {

// What a dark colour scheme hands Qt (Fusion's dark colours).
QPalette dark_desktop_palette() {
    QPalette palette(QColor(Qt::white), QColor(0x35, 0x35, 0x35), QColor(0x50, 0x50, 0x50),
                     QColor(0x20, 0x20, 0x20), QColor(0x2a, 0x2a, 0x2a), QColor(Qt::white),
                     QColor(Qt::white), QColor(0x2a, 0x2a, 0x2a), QColor(0x35, 0x35, 0x35));
    palette.setColor(QPalette::ButtonText, Qt::white);
    palette.setColor(QPalette::AlternateBase, QColor(0x42, 0x42, 0x42));
    return palette;
}

// The relative luminance of a colour (WCAG 2).
double luminance(QRgb rgb) {
    const auto linear = [](int channel) {
        const double value = channel / 255.0;
        return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(qRed(rgb)) + 0.7152 * linear(qGreen(rgb)) + 0.0722 * linear(qBlue(rgb));
}

double contrast(QRgb a, QRgb b) {
    const double lighter = std::max(luminance(a), luminance(b));
    const double darker = std::min(luminance(a), luminance(b));
    return (lighter + 0.05) / (darker + 0.05);
}

// The contrast between the commonest colour of the picture (its ground)
// and the pixel that differs most from it (the solid part of a stroke).
double text_contrast(const QImage& picture) {
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            ++counts[image.pixel(x, y)];
        }
    }
    if (counts.empty()) {
        return 0.0;
    }
    const QRgb ground =
        std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
            return a.second < b.second;
        })->first;
    double best = 1.0;
    for (const auto& [colour, count] : counts) {
        best = std::max(best, contrast(colour, ground));
    }
    return best;
}

// WCAG's least contrast for large text; a dark text on a dark ground, or
// white on a light one, stays well below it (about 1.1).
constexpr double kReadable = 3.0;

class ApplicationLookTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_palette_ = QApplication::palette();
        saved_style_ = QApplication::style()->name();
        test::store_only_a_finished_setup();
        QSettings store(QSettings::NativeFormat, QSettings::UserScope, "Kestrova", "Kestrova");
        store.setValue("backup_directory", "/media/backup/Kestrova");
        store.sync();
        QApplication::setPalette(dark_desktop_palette());
    }

    void TearDown() override {
        QApplication::setStyle(QStyleFactory::create(saved_style_));
        QApplication::setPalette(saved_palette_);
    }

    std::unique_ptr<KestrovaGUI> make_window() {
        auto window = std::make_unique<KestrovaGUI>(test::quiet_window_services(tray_factory_));
        window->show();
        return window;
    }

    // Renders `widget` on its tab of `window`, shown.
    static QImage rendered(KestrovaGUI& window, QWidget* page, QWidget* widget) {
        window.tab_widget()->setCurrentWidget(page);
        QApplication::processEvents();
        return widget->grab().toImage();
    }

    QPalette saved_palette_;
    QString saved_style_;
    test::FakeTrayFactory tray_factory_;
};

TEST_F(ApplicationLookTest, TheApplicationsPaletteIsLightWhateverTheDesktopsIs) {
    ASSERT_LT(QApplication::palette().color(QPalette::Window).lightness(), 128);
    apply_application_identity(*qApp);
    EXPECT_EQ(QApplication::style()->name().toLower(), "fusion");
    const QPalette palette = QApplication::palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        for (const auto role : {QPalette::Window, QPalette::Base, QPalette::Button}) {
            EXPECT_GT(palette.color(group, role).lightness(), 200) << group << " " << role;
        }
    }
    // Disabled texts are faint on purpose.
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        EXPECT_GT(contrast(palette.color(group, QPalette::Base).rgb(),
                           palette.color(group, QPalette::Text).rgb()),
                  kReadable);
        EXPECT_GT(contrast(palette.color(group, QPalette::Window).rgb(),
                           palette.color(group, QPalette::WindowText).rgb()),
                  kReadable);
    }
}

// The three texts that a dark desktop made unreadable: the backup path
// (#2c3e50 on dark grey), the folder list (white on #f8f9fa) and the
// folder names of the Recovery tab's tree (dark blue on dark grey).
TEST_F(ApplicationLookTest, TheTextsOfTheThreeTabsStayReadableOnADarkDesktop) {
    apply_application_identity(*qApp);
    const auto window = make_window();

    BackupTab* backup = window->backup_tab();
    EXPECT_GT(text_contrast(rendered(*window, backup, backup->backup_label())), kReadable);

    SettingsTab* settings = window->settings_tab();
    settings->folder_list()->addItem(QStringLiteral("/home/user/Documents"));
    EXPECT_GT(text_contrast(rendered(*window, settings, settings->folder_list()->viewport())),
              kReadable);

    // The folder's emoji is coloured whatever the palette: its text colour
    // is compared with the tree's ground instead.
    RecoveryTab* recovery = window->recovery_tab();
    const TreeItemLooks looks;
    const FolderTreeItem folder(QStringLiteral("Documents"), looks);
    rendered(*window, recovery, recovery->file_tree());
    EXPECT_GT(contrast(folder.foreground(0).color().rgb(),
                       recovery->file_tree()->palette().color(QPalette::Base).rgb()),
              kReadable);

    // And every label with a text on the three tabs.
    for (QWidget* page : {static_cast<QWidget*>(backup), static_cast<QWidget*>(recovery),
                          static_cast<QWidget*>(settings)}) {
        for (QLabel* label : page->findChildren<QLabel*>()) {
            if (label->text().trimmed().isEmpty() || !label->isVisibleTo(page)) {
                continue;
            }
            SCOPED_TRACE(label->text().left(60).toStdString());
            EXPECT_GT(text_contrast(rendered(*window, page, label)), kReadable);
        }
    }
}

}  // namespace
}  // namespace kestrova
