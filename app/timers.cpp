/*
 * Ties a running QTimer to the life of a handle: constructing the handle starts the timer,
 * destroying it stops the timer. The factory remembers the parent, and each call returns a
 * separate timer that runs until its handle or the parent goes.
 */
#include "app/timers.h"

#include <QPointer>
#include <QTimer>

namespace kestrova {
namespace {

class QtTimerHandle final : public TimerHandle {
public:
    QtTimerHandle(QObject* parent, std::chrono::milliseconds interval, TimerMode mode,
                  std::function<void()> on_timeout)
        : timer_(new QTimer(parent)) {
        timer_->setTimerType(Qt::PreciseTimer);
        timer_->setSingleShot(mode == TimerMode::single_shot);
        // The timer is also the context object, so the connection ends with it and the callback
        // runs on the timer's thread.
        QObject::connect(timer_, &QTimer::timeout, timer_, std::move(on_timeout));
        timer_->start(interval);
    }

    ~QtTimerHandle() override {
        if (timer_ != nullptr) {
            timer_->stop();
            // The handle may go while the timer is delivering its timeout.
            timer_->deleteLater();
        }
    }

    QtTimerHandle(const QtTimerHandle&) = delete;
    QtTimerHandle& operator=(const QtTimerHandle&) = delete;

private:
    // The parent may have deleted the timer already.
    QPointer<QTimer> timer_;
};

}  // namespace

TimerFactory qt_timer_factory(QObject* parent) {
    return [parent](std::chrono::milliseconds interval, TimerMode mode,
                    std::function<void()> on_timeout) -> std::unique_ptr<TimerHandle> {
        return std::make_unique<QtTimerHandle>(parent, interval, mode, std::move(on_timeout));
    };
}

}  // namespace kestrova
