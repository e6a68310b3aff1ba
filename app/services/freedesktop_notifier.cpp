#include "app/services/freedesktop_notifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QVariantMap>

#include "engine/logging.h"

namespace kestrova {
namespace {

// The notification service's urgency levels: 0 low, 1 normal, 2 critical.
uchar urgency_level(NotificationUrgency urgency) {
    return urgency == NotificationUrgency::critical ? 2 : 1;
}

}  // namespace

FreedesktopNotifier::FreedesktopNotifier(QDBusConnection bus, NotificationFallback fallback,
                                         QString icon)
    : bus_(std::move(bus)), fallback_(std::move(fallback)), icon_(std::move(icon)) {}

void FreedesktopNotifier::notify(const DesktopNotification& notification) {
    if (!bus_.isConnected()) {
        answered(notification, false, 0);
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(QLatin1String(kService), QLatin1String(kPath),
                                       QLatin1String(kInterface), QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("urgency"),
                 QVariant::fromValue(urgency_level(notification.urgency)));
    const QString desktop_entry = QGuiApplication::desktopFileName();
    if (!desktop_entry.isEmpty()) {
        hints.insert(QStringLiteral("desktop-entry"), desktop_entry);
    }
    // Application name, the notification it replaces, icon, summary, body,
    // actions, hints, and the time it shows (-1: the service's own).
    call << QStringLiteral("Kestrova") << last_id_ << icon_ << notification.title
         << notification.text << QStringList() << hints << -1;

    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, kReplyTimeoutMs),
                                                QCoreApplication::instance());
    const std::weak_ptr<FreedesktopNotifier> notifier = weak_from_this();
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [notifier, notification](QDBusPendingCallWatcher* finished) {
                         const QDBusPendingReply<quint32> reply = *finished;
                         finished->deleteLater();
                         if (const auto self = notifier.lock()) {
                             if (reply.isError()) {
                                 logging::get(logging::kGuiLogger)
                                     ->warn("No desktop notification service answered: {}",
                                            reply.error().message().toStdString());
                             }
                             self->answered(notification, !reply.isError(),
                                            reply.isError() ? 0 : reply.value());
                         }
                     });
}

void FreedesktopNotifier::answered(const DesktopNotification& notification, bool ok, quint32 id) {
    if (ok) {
        last_id_ = id;
        return;
    }
    if (fallback_) {
        fallback_(notification);
    }
}

}  // namespace kestrova
