// The main window's tray icon: its image, its menu, the double-click, the
// tooltip of the last backup, and the balloon that stands in for a desktop
// notification.
#include <QMenu>

#include "app/builtin_icon.h"
#include "app/icon_file.h"
#include "app/main_window.h"
#include "engine/logging.h"
#include "tabs/backup_tab.h"

namespace kestrova {

void KestrovaGUI::setup_tray_icon() {
    tray_icon_ = services_.make_tray(this);

    const std::filesystem::path icon_path = services_.resource_folder / kWindowIconFileName;
    const IconFile icon = load_icon_file(icon_path);
    switch (icon.status) {
        case IconFile::Status::loaded:
            break;
        case IconFile::Status::missing:
            logger_->warn("Tray icon file not found at: {}", icon_path.string());
            break;
        case IconFile::Status::unreadable:
            logger_->warn("Could not load system tray icon: {}", icon.error.toStdString());
            break;
    }
    // Never a blank tray entry: the window is closed to it and found there.
    tray_icon_->set_icon(icon_or_builtin(icon));

    tray_menu_ = new QMenu(this);
    // "Show" only shows the window; the double-click also brings it forward.
    connect(tray_menu_->addAction(tr("Show Kestrova")), &QAction::triggered, this, &QWidget::show);
    connect(tray_menu_->addAction(tr("Run Backup Now")), &QAction::triggered, this,
            &KestrovaGUI::run_manual_backup);
    connect(tray_menu_->addAction(tr("Backup and Shutdown")), &QAction::triggered, this,
            &KestrovaGUI::backup_and_shutdown);
    tray_menu_->addSeparator();
    connect(tray_menu_->addAction(tr("Exit")), &QAction::triggered, this,
            &KestrovaGUI::quit_application);
    tray_icon_->set_context_menu(tray_menu_);

    connect(tray_icon_, &TrayIcon::double_clicked, this, &KestrovaGUI::show_window_from_tray);
    show_last_backup_in_tray();
    connect(backup_tab_, &BackupTab::last_backup_changed, this,
            &KestrovaGUI::show_last_backup_in_tray);
    tray_icon_->show();
}

void KestrovaGUI::show_last_backup_in_tray() {
    const std::optional<LastBackup>& last = backup_tab_->last_backup();
    if (!last) {
        tray_icon_->set_tool_tip(tr("Kestrova\nLast backup: Never"));
        return;
    }
    const QString when = last->when.isValid()
                             ? last->when.toString(QStringLiteral("yyyy-MM-dd hh:mm AP"))
                             : tr("time unknown");
    tray_icon_->set_tool_tip(tr("Kestrova\nLast backup: %1\n%2").arg(when, last->result));
}

void KestrovaGUI::show_notification_in_tray(const DesktopNotification& notification) {
    // The balloon of a result waits a while: nobody may be looking.
    constexpr int kResultBalloonMs = 10000;
    if (tray_icon_ == nullptr) {
        return;
    }
    tray_icon_->show_message(notification.title, notification.text,
                             notification.urgency == NotificationUrgency::critical
                                 ? TrayMessageIcon::critical
                                 : TrayMessageIcon::information,
                             kResultBalloonMs);
}

void KestrovaGUI::show_window_from_tray() {
    // A window minimised (where no tray exists) comes back at its size.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

}  // namespace kestrova
