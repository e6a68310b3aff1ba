#pragma once

// "Now" for everything that depends on the time of day, so that a test can
// put the program just before or past midnight.

#include <QDateTime>
#include <memory>

namespace kestrova {

class Clock {
public:
    virtual ~Clock() = default;

    // The current local date and time.
    virtual QDateTime now() const = 0;

    // Today's local date as YYYY-MM-DD, the form stored in the settings.
    QString today_text() const;
};

// A date as YYYY-MM-DD, the form stored in the settings.
QString date_text(const QDate& date);

// The operating system's clock.
class SystemClock final : public Clock {
public:
    QDateTime now() const override;
};

std::shared_ptr<Clock> system_clock();

}  // namespace kestrova
