// The real timers behind the scheduler's seam, on short intervals.
#include "app/timers.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <QTest>
#include <QTimer>

namespace kestrova {
namespace {

using namespace std::chrono_literals;

// parent_ is declared before make_timer_ because the factory is built from its address.
class QtTimersTest : public ::testing::Test {
protected:
    // Lets real time pass until a 1 ms probe has fired `ticks` times.
    void let_time_pass(int ticks = 20) {
        // Declared before the probe, so the probe's handle is destroyed first and its callback
        // cannot touch a dead counter.
        int seen = 0;
        const auto probe = make_timer_(1ms, TimerMode::repeating, [&seen] { ++seen; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return seen >= ticks; }, 10'000));
    }

    int live_timers() {
        // A timer given to deleteLater() stays a child until its deferred delete is delivered, so
        // those events are sent before counting.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return static_cast<int>(parent_.findChildren<QTimer*>().size());
    }

    QObject parent_;
    TimerFactory make_timer_ = qt_timer_factory(&parent_);
};

TEST_F(QtTimersTest, SingleShotFiresOnceAndRepeatingKeepsFiring) {
    int single = 0;
    int repeating = 0;
    const auto once = make_timer_(1ms, TimerMode::single_shot, [&single] { ++single; });
    const auto again = make_timer_(1ms, TimerMode::repeating, [&repeating] { ++repeating; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return repeating >= 5; }, 10'000));
    // Twenty further probe ticks give a single-shot timer that wrongly repeats the time to fire
    // again before the count is checked.
    let_time_pass();
    EXPECT_EQ(single, 1);
}

TEST_F(QtTimersTest, TimersArePreciseChildrenOfTheirParentAndGoWithTheirHandle) {
    auto handle = make_timer_(60'000ms, TimerMode::repeating, [] {});
    const QList<QTimer*> timers = parent_.findChildren<QTimer*>();
    ASSERT_EQ(timers.size(), 1);
    EXPECT_EQ(timers[0]->timerType(), Qt::PreciseTimer);
    EXPECT_EQ(timers[0]->interval(), 60'000);
    EXPECT_TRUE(timers[0]->isActive());
    handle.reset();
    // The timer has to go with its handle while the parent still lives, not only when the parent
    // is destroyed.
    EXPECT_EQ(live_timers(), 0);
}

TEST_F(QtTimersTest, HandleDroppedInsideItsOwnCallbackStopsItSafely) {
    int fired = 0;
    std::unique_ptr<TimerHandle> handle;
    handle = make_timer_(1ms, TimerMode::repeating, [&] {
        ++fired;
        // Drops the handle while its own callback is still running; the count must then stay at 1.
        handle.reset();
    });
    let_time_pass();
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(live_timers(), 0);
}

TEST_F(QtTimersTest, HandleOutlivingItsParentIsHarmless) {
    auto parent = std::make_unique<QObject>();
    auto handle = qt_timer_factory(parent.get())(1ms, TimerMode::repeating, [] {});
    // Deleting the parent deletes its child timers, so the handle is released after its timer has
    // gone. The test passes by getting through both resets.
    parent.reset();
    handle.reset();
}

}  // namespace
}  // namespace kestrova
