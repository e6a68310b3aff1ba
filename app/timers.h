#pragma once

// Timers behind a seam, so that tests run the scheduler on simulated time
// instead of waiting through its real minutes.

#include <chrono>
#include <functional>
#include <memory>

class QObject;

namespace kestrova {

// A started timer; destroying the handle stops it for good, also from
// inside its own callback.
class TimerHandle {
public:
    virtual ~TimerHandle() = default;
};

enum class TimerMode { single_shot, repeating };

// Starts a timer that calls `on_timeout` on the GUI thread after `interval`,
// once or every interval.
using TimerFactory = std::function<std::unique_ptr<TimerHandle>(
    std::chrono::milliseconds interval, TimerMode mode, std::function<void()> on_timeout)>;

// Precise QTimers parented to `parent`. A coarse timer may stretch a
// one-minute period by up to 5 %, enough to step over a whole minute.
TimerFactory qt_timer_factory(QObject* parent);

}  // namespace kestrova
