/*
 * Keeps a list of timers and fires them as a simulated clock is moved. Code under test starts
 * timers through the factory and holds only their handles; destroying a handle marks the shared
 * entry as stopped but leaves it in the list.
 */
#include "tests/app/support/simulated_timers.h"

namespace kestrova::test {
namespace {

class SimulatedHandle final : public TimerHandle {
public:
    explicit SimulatedHandle(std::shared_ptr<SimulatedTimer> timer) : timer_(std::move(timer)) {}
    ~SimulatedHandle() override { timer_->stopped = true; }

    // The destructor stops the timer, so a copy going away would stop one that is still held.
    SimulatedHandle(const SimulatedHandle&) = delete;
    SimulatedHandle& operator=(const SimulatedHandle&) = delete;

private:
    std::shared_ptr<SimulatedTimer> timer_;
};

}  // namespace

TimerFactory SimulatedTimers::factory() {
    // The factory captures this, so the SimulatedTimers must outlive its use.
    return [this](std::chrono::milliseconds interval, TimerMode mode,
                  std::function<void()> on_timeout) -> std::unique_ptr<TimerHandle> {
        auto timer = std::make_shared<SimulatedTimer>(
            SimulatedTimer{interval, mode, std::move(on_timeout), elapsed_ + interval});
        timers_.push_back(timer);
        return std::make_unique<SimulatedHandle>(timer);
    };
}

void SimulatedTimers::advance(std::chrono::milliseconds span) {
    const std::chrono::milliseconds end = elapsed_ + span;
    // The list is searched anew after each callback, which may have started or stopped timers; a
    // new one due before the end still fires.
    for (;;) {
        // The earliest due timer; of equal ones the first started.
        std::shared_ptr<SimulatedTimer> next;
        for (const auto& timer : timers_) {
            if (timer->active() && timer->due <= end && (!next || timer->due < next->due)) {
                next = timer;
            }
        }
        if (!next) {
            break;
        }
        clock_->set(clock_->now().addMSecs((next->due - elapsed_).count()));
        elapsed_ = next->due;
        // Updated before the callback runs, so active() is already right inside it. A repeating
        // timer of 100 ms fires at 100 and 200 during advance(250) and is next due at 300. Its
        // interval must be above zero, or the loop would not end.
        if (next->mode == TimerMode::repeating) {
            next->due += next->interval;
        } else {
            next->fired = true;
        }
        // A copy: the callback may stop and replace its own timer.
        const std::function<void()> on_timeout = next->on_timeout;
        on_timeout();
    }
    clock_->set(clock_->now().addMSecs((end - elapsed_).count()));
    elapsed_ = end;
}

void SimulatedTimers::advance_to(const QTime& time) {
    const QDateTime now = clock_->now();
    QDateTime target(now.date(), time);
    // A time equal to the current one means tomorrow, so the clock moves on by a day.
    if (target <= now) {
        target = target.addDays(1);
    }
    advance(std::chrono::milliseconds(now.msecsTo(target)));
}

std::vector<const SimulatedTimer*> SimulatedTimers::active() const {
    std::vector<const SimulatedTimer*> result;
    for (const auto& timer : timers_) {
        if (timer->active()) {
            result.push_back(timer.get());
        }
    }
    return result;
}

}  // namespace kestrova::test
