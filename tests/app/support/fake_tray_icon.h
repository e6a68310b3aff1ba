#pragma once

// A tray icon for tests: records balloons and visibility, says whether a
// tray is available as the test chooses, and lets the test double-click it.

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <vector>

#include "app/tray_icon.h"

namespace kestrova::test {

struct TrayBalloon {
    QString title;
    QString text;
    TrayMessageIcon icon;
    int milliseconds;
};

class FakeTrayIcon final : public TrayIcon {
    Q_OBJECT

public:
    explicit FakeTrayIcon(QObject* parent, bool tray_available = true);

    bool is_system_tray_available() const override { return tray_available_; }
    void set_icon(const QIcon& icon) override { icon_ = icon; }
    void set_context_menu(QMenu* menu) override { menu_ = menu; }
    QMenu* context_menu() const override { return menu_; }
    void show() override { visible_ = true; }
    void hide() override { visible_ = false; }
    bool is_visible() const override { return visible_; }
    void show_message(const QString& title, const QString& text, TrayMessageIcon icon,
                      int milliseconds) override;
    void set_tool_tip(const QString& text) override { tool_tip_ = text; }

    const QIcon& icon() const { return icon_; }
    const std::vector<TrayBalloon>& balloons() const { return balloons_; }
    const QString& tool_tip() const { return tool_tip_; }
    // The context menu's entries, separators shown as "".
    QStringList menu_texts() const;
    // The menu entry with this text, or nullptr.
    QAction* menu_action(const QString& text) const;
    void double_click() { emit double_clicked(); }

private:
    bool tray_available_;
    bool visible_ = false;
    QIcon icon_;
    QPointer<QMenu> menu_;
    std::vector<TrayBalloon> balloons_;
    QString tool_tip_;
};

// A factory that makes FakeTrayIcons and remembers the last one made.
class FakeTrayFactory {
public:
    explicit FakeTrayFactory(bool tray_available = true) : tray_available_(tray_available) {}
    TrayIconFactory factory();
    FakeTrayIcon* last() const { return last_; }

private:
    bool tray_available_;
    QPointer<FakeTrayIcon> last_;
};

}  // namespace kestrova::test
