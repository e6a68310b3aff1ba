#pragma once

// Desktop notifications: a short message that the desktop shows by itself
// and that waits for nobody, for a result that comes while the window is
// hidden (a scheduled backup's, say), where a message box would wait on a
// screen nobody looks at. Behind an interface, so that tests see what was
// sent.

#include <QString>
#include <functional>
#include <memory>

namespace kestrova {

enum class NotificationUrgency { normal, critical };

struct DesktopNotification {
    QString title;
    QString text;
    NotificationUrgency urgency = NotificationUrgency::normal;

    bool operator==(const DesktopNotification&) const = default;
};

class DesktopNotifier {
public:
    virtual ~DesktopNotifier() = default;

    // Hands `notification` to the desktop and returns at once.
    virtual void notify(const DesktopNotification& notification) = 0;
};

// Shows a notification some other way (the tray icon's balloon) where the
// desktop has no notification service.
using NotificationFallback = std::function<void(const DesktopNotification&)>;

// The desktop's own notifications: the notification service on the session
// bus (org.freedesktop.Notifications), with `fallback` where none answers;
// `fallback` alone on Windows. `icon`: the image file the notification
// shows, if any.
std::shared_ptr<DesktopNotifier> system_desktop_notifier(NotificationFallback fallback,
                                                         const QString& icon = {});

}  // namespace kestrova
