// Here the desktop's notifications go over the session bus.

#include "app/services/desktop_notifier.h"
#include "app/services/freedesktop_notifier.h"

namespace kestrova {

std::shared_ptr<DesktopNotifier> system_desktop_notifier(NotificationFallback fallback,
                                                         const QString& icon) {
    return std::make_shared<FreedesktopNotifier>(QDBusConnection::sessionBus(), std::move(fallback),
                                                 icon);
}

}  // namespace kestrova
