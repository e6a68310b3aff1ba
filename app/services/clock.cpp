#include "app/services/clock.h"

namespace kestrova {

QDateTime SystemClock::now() const {
    return QDateTime::currentDateTime();
}

std::shared_ptr<Clock> system_clock() {
    static const auto clock = std::make_shared<SystemClock>();
    return clock;
}

}  // namespace kestrova
