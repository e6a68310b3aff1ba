#pragma once

// A clock whose "now" the test sets and moves.

#include "app/services/clock.h"

namespace kestrova::test {

class FakeClock final : public Clock {
public:
    explicit FakeClock(QDateTime now = QDateTime(QDate(2025, 3, 7), QTime(10, 0)))
        : now_(std::move(now)) {}

    QDateTime now() const override { return now_; }
    void set(const QDateTime& now) { now_ = now; }
    void advance_seconds(qint64 seconds) { now_ = now_.addSecs(seconds); }

private:
    QDateTime now_;
};

}  // namespace kestrova::test
