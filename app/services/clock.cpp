#include "app/services/clock.h"

namespace kestrova {

QString date_text(const QDate& date) {
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

QString Clock::today_text() const {
    return date_text(now().date());
}

QDateTime SystemClock::now() const {
    return QDateTime::currentDateTime();
}

std::shared_ptr<Clock> system_clock() {
    static const auto clock = std::make_shared<SystemClock>();
    return clock;
}

}  // namespace kestrova
