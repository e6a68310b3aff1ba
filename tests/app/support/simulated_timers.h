#pragma once

// Timers on simulated time: `advance` moves a FakeClock forward and fires
// every timer that falls due on the way, in order, with the clock showing
// the moment each one fires. Nothing waits for real time.

#include <chrono>
#include <memory>
#include <vector>

#include "app/timers.h"
#include "tests/app/services/support/fake_clock.h"

namespace kestrova::test {

struct SimulatedTimer {
    std::chrono::milliseconds interval;
    TimerMode mode;
    std::function<void()> on_timeout;
    std::chrono::milliseconds due;  // since the SimulatedTimers were made
    bool stopped = false;           // its handle is gone
    bool fired = false;             // a single shot that has fired
    bool active() const { return !stopped && !(mode == TimerMode::single_shot && fired); }
};

class SimulatedTimers {
public:
    explicit SimulatedTimers(std::shared_ptr<FakeClock> clock) : clock_(std::move(clock)) {}

    TimerFactory factory();

    void advance(std::chrono::milliseconds span);
    // Advances to the next time the clock shows `time` (today or tomorrow).
    void advance_to(const QTime& time);

    // The timers that are running: neither stopped nor a spent single shot.
    std::vector<const SimulatedTimer*> active() const;
    // Every timer ever started, in order.
    size_t started() const { return timers_.size(); }

private:
    std::shared_ptr<FakeClock> clock_;
    std::chrono::milliseconds elapsed_{0};
    std::vector<std::shared_ptr<SimulatedTimer>> timers_;
};

}  // namespace kestrova::test
