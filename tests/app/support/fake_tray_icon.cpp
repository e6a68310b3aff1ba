/*
 * Keeps what the window hands to its tray icon in memory, so a test can read balloons and menu
 * entries back without a real tray. The factory's function creates each icon under the parent it
 * is given and notes it as the latest.
 */
#include "tests/app/support/fake_tray_icon.h"

#include <QMenu>

namespace kestrova::test {

FakeTrayIcon::FakeTrayIcon(QObject* parent, bool tray_available)
    : TrayIcon(parent), tray_available_(tray_available) {}

void FakeTrayIcon::show_message(const QString& title, const QString& text, TrayMessageIcon icon,
                                int milliseconds) {
    balloons_.push_back({title, text, icon, milliseconds});
}

QStringList FakeTrayIcon::menu_texts() const {
    QStringList texts;
    if (menu_ == nullptr) {
        return texts;
    }
    for (const QAction* action : menu_->actions()) {
        texts.append(action->isSeparator() ? QString() : action->text());
    }
    return texts;
}

QAction* FakeTrayIcon::menu_action(const QString& text) const {
    if (menu_ == nullptr) {
        return nullptr;
    }
    for (QAction* action : menu_->actions()) {
        // Skipping separators means an empty text never returns one; with duplicate texts the
        // first entry wins.
        if (!action->isSeparator() && action->text() == text) {
            return action;
        }
    }
    return nullptr;
}

TrayIconFactory FakeTrayFactory::factory() {
    // The function holds a plain pointer to this factory, which must therefore outlive it.
    return [this](QObject* parent) -> TrayIcon* {
        auto* tray = new FakeTrayIcon(parent, tray_available_);
        last_ = tray;
        return tray;
    };
}

}  // namespace kestrova::test
