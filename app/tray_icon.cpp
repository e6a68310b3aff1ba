#include "app/tray_icon.h"

#include <QMenu>
#include <QSystemTrayIcon>

namespace kestrova {
namespace {

QSystemTrayIcon::MessageIcon qt_icon(TrayMessageIcon icon) {
    switch (icon) {
        case TrayMessageIcon::none:
            return QSystemTrayIcon::NoIcon;
        case TrayMessageIcon::information:
            return QSystemTrayIcon::Information;
        case TrayMessageIcon::warning:
            return QSystemTrayIcon::Warning;
        case TrayMessageIcon::critical:
            return QSystemTrayIcon::Critical;
    }
    // Reached only by a value outside the enumerators. Without a default label in the switch,
    // compilers can warn when a new enumerator is not handled.
    return QSystemTrayIcon::NoIcon;
}

}  // namespace

SystemTrayIcon::SystemTrayIcon(QObject* parent)
    : TrayIcon(parent), tray_(new QSystemTrayIcon(this)) {
    connect(tray_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::DoubleClick) {
                    Q_EMIT double_clicked();
                }
            });
}

bool SystemTrayIcon::is_system_tray_available() const {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void SystemTrayIcon::set_icon(const QIcon& icon) {
    tray_->setIcon(icon);
}

void SystemTrayIcon::set_context_menu(QMenu* menu) {
    tray_->setContextMenu(menu);
}

QMenu* SystemTrayIcon::context_menu() const {
    return tray_->contextMenu();
}

void SystemTrayIcon::show() {
    tray_->show();
}

void SystemTrayIcon::hide() {
    tray_->hide();
}

bool SystemTrayIcon::is_visible() const {
    return tray_->isVisible();
}

void SystemTrayIcon::show_message(const QString& title, const QString& text, TrayMessageIcon icon,
                                  int milliseconds) {
    tray_->showMessage(title, text, qt_icon(icon), milliseconds);
}

void SystemTrayIcon::set_tool_tip(const QString& text) {
    tray_->setToolTip(text);
}

TrayIconFactory system_tray_icon_factory() {
    // The pointer is not wrapped in an owner: `parent` deletes the icon, and with a null parent
    // the caller has to.
    return [](QObject* parent) -> TrayIcon* { return new SystemTrayIcon(parent); };
}

}  // namespace kestrova
