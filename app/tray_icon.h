#pragma once

// The system-tray icon behind a small interface, so that a test sees the
// balloons, the context menu and the double-click without a real tray.

#include <QIcon>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QMenu;
class QSystemTrayIcon;

namespace kestrova {

enum class TrayMessageIcon { none, information, warning, critical };

class TrayIcon : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Whether the desktop offers a system tray at all.
    virtual bool is_system_tray_available() const = 0;

    virtual void set_icon(const QIcon& icon) = 0;
    // The menu stays owned by the caller.
    virtual void set_context_menu(QMenu* menu) = 0;
    virtual QMenu* context_menu() const = 0;

    virtual void show() = 0;
    virtual void hide() = 0;
    virtual bool is_visible() const = 0;

    // A balloon message shown for `milliseconds`.
    virtual void show_message(const QString& title, const QString& text, TrayMessageIcon icon,
                              int milliseconds) = 0;

    // The text shown when the pointer rests on the icon.
    virtual void set_tool_tip(const QString& text) = 0;

Q_SIGNALS:
    // The icon was double-clicked; other activations are not reported.
    void double_clicked();
};

// Creates the tray icon with `parent` as its Qt parent.
using TrayIconFactory = std::function<TrayIcon*(QObject* parent)>;

// The real tray icon (QSystemTrayIcon).
class SystemTrayIcon final : public TrayIcon {
    Q_OBJECT

public:
    explicit SystemTrayIcon(QObject* parent);

    bool is_system_tray_available() const override;
    void set_icon(const QIcon& icon) override;
    void set_context_menu(QMenu* menu) override;
    QMenu* context_menu() const override;
    void show() override;
    void hide() override;
    bool is_visible() const override;
    void show_message(const QString& title, const QString& text, TrayMessageIcon icon,
                      int milliseconds) override;
    void set_tool_tip(const QString& text) override;

private:
    QSystemTrayIcon* tray_;
};

TrayIconFactory system_tray_icon_factory();

}  // namespace kestrova
