#pragma once

// The notifications of the freedesktop.org desktops: the method Notify of
// org.freedesktop.Notifications on a D-Bus bus (the session bus in
// production, a private one in tests). The call is asynchronous; when the
// bus is not there or no service answers, the fallback shows the
// notification instead. Each notification replaces the one sent before,
// so that results do not pile up. Built only where D-Bus is.

#include <QDBusConnection>
#include <memory>

#include "app/services/desktop_notifier.h"

namespace kestrova {

class FreedesktopNotifier final : public DesktopNotifier,
                                  public std::enable_shared_from_this<FreedesktopNotifier> {
public:
    static constexpr const char* kService = "org.freedesktop.Notifications";
    static constexpr const char* kPath = "/org/freedesktop/Notifications";
    static constexpr const char* kInterface = "org.freedesktop.Notifications";
    // How long an answer is waited for before the fallback is taken.
    static constexpr int kReplyTimeoutMs = 5000;

    // Make it through std::make_shared: the answer to a call looks for the
    // notifier through a weak pointer.
    FreedesktopNotifier(QDBusConnection bus, NotificationFallback fallback, QString icon = {});

    void notify(const DesktopNotification& notification) override;

    // The id the service gave the last notification it answered; 0 before.
    quint32 last_id() const { return last_id_; }

private:
    void answered(const DesktopNotification& notification, bool ok, quint32 id);

    QDBusConnection bus_;
    NotificationFallback fallback_;
    QString icon_;
    quint32 last_id_ = 0;
};

}  // namespace kestrova
