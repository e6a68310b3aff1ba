#include "app/clock.h"

namespace kestrova {

QString Clock::today_text() const {
    return now().date().toString(QStringLiteral("yyyy-MM-dd"));
}

QDateTime SystemClock::now() const {
    return QDateTime::currentDateTime();
}

std::shared_ptr<Clock> system_clock() {
    static const auto clock = std::make_shared<SystemClock>();
    return clock;
}

}  // namespace kestrova
