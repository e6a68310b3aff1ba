// Windows shows the tray icon's balloon as its notification: the fallback
// is the notifier.

#include "app/services/desktop_notifier.h"

namespace kestrova {
namespace {

class FallbackNotifier final : public DesktopNotifier {
public:
    explicit FallbackNotifier(NotificationFallback fallback) : fallback_(std::move(fallback)) {}

    void notify(const DesktopNotification& notification) override {
        if (fallback_) {
            fallback_(notification);
        }
    }

private:
    NotificationFallback fallback_;
};

}  // namespace

std::shared_ptr<DesktopNotifier> system_desktop_notifier(NotificationFallback fallback,
                                                         const QString& /*icon*/) {
    return std::make_shared<FallbackNotifier>(std::move(fallback));
}

}  // namespace kestrova
