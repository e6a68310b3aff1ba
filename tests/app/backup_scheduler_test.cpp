// The daily scheduler on simulated time: when the scheduled backup runs,
// when it does not, and what repeated set-ups do to its timer.
#include <QAction>

#include "tests/app/support/backup_window_fixture.h"

namespace kestrova {
namespace {

using namespace std::chrono_literals;

// A test writes the settings it needs, builds the window, moves simulated time forward and then
// looks at what the scheduler left behind: recorded runs, running timers, log lines and the stored
// date. Settings meant to hold from the start must be written before make_window(), because
// building the window already sets the scheduler up. The run lists stay empty unless record_runs()
// was called first.
class BackupSchedulerTest : public test::BackupWindowTest {
protected:
    // Records the clock and the stored date at every backup start.
    void record_runs() {
        // The hook fires while a run is being started, before the scheduler stores the new date,
        // so dates_seen_ holds the date as it stood before that run.
        backup_->on_run = [this] {
            run_times_.push_back(clock_->now());
            dates_seen_.push_back(settings_store().value("last_backup_date").toString());
        };
    }

    // Writes through a handle of its own, and sync() flushes the values so that other handles can
    // read them. It triggers no set-up; a test that wants one calls setup_backup_timer() itself.
    static void set_schedule(int hour, int minute) {
        QSettings store = settings_store();
        store.setValue("schedule_hour", hour);
        store.setValue("schedule_minute", minute);
        store.sync();
    }

    static void set_enabled(bool on) {
        QSettings store = settings_store();
        store.setValue("scheduled_backup_enabled", on);
        store.sync();
    }

    // The date is written as year-month-day, such as 2025-03-06; an empty string stands for a
    // program that has never backed up.
    static void set_catch_up(bool on, const QString& last_backup_date) {
        QSettings store = settings_store();
        store.setValue("catch_up_missed_backup", on);
        store.setValue("last_backup_date", last_backup_date);
        store.sync();
    }

    // The running timers as (interval, mode) pairs.
    std::vector<std::pair<std::chrono::milliseconds, TimerMode>> active_timers() const {
        // Comparing whole vectors checks the number of running timers as well as their kind: a
        // second timer left over from an earlier set-up would make the result two pairs long and
        // fail the comparison.
        std::vector<std::pair<std::chrono::milliseconds, TimerMode>> result;
        for (const test::SimulatedTimer* timer : timers_.active()) {
            result.emplace_back(timer->interval, timer->mode);
        }
        return result;
    }

    using Timers = std::vector<std::pair<std::chrono::milliseconds, TimerMode>>;
    // Both phases use 60 seconds, so only the mode tells the start delay from the tick.
    const Timers start_delay_only{{60'000ms, TimerMode::single_shot}};
    const Timers tick_only{{60'000ms, TimerMode::repeating}};

    // SetUp() comes from the base class and cannot reset these two lists, so tests that loop over
    // cases clear them by hand.
    std::vector<QDateTime> run_times_;
    std::vector<QString> dates_seen_;
};

TEST_F(BackupSchedulerTest, WaitsOneMinuteThenChecksEveryMinuteAndSaysSo) {
    const auto window = make_window(QTime(10, 0));
    EXPECT_EQ(active_timers(), start_delay_only);
    EXPECT_TRUE(
        logged(" - KestrovaGUI - INFO - Backup scheduler will start in 60 seconds - "
               "Daily schedule: 02:00"));
    EXPECT_FALSE(logged(" - KestrovaGUI - INFO - Backup scheduler started and active"));

    // 59,999 ms plus 1 ms is exactly the 60-second delay, which pins the change from delay to tick
    // to its last millisecond.
    timers_.advance(59'999ms);
    EXPECT_EQ(active_timers(), start_delay_only);
    timers_.advance(1ms);
    EXPECT_EQ(active_timers(), tick_only);
    EXPECT_TRUE(logged(" - KestrovaGUI - INFO - Backup scheduler started and active"));
    // One start for the delay and one for the tick.
    EXPECT_EQ(timers_.started(), 2u);
}

TEST_F(BackupSchedulerTest, ScheduleTimeIsLoggedWithTwoDigitsEach) {
    // Hour and minute have one digit each, so the line shows whether both are padded with a zero.
    // They are saved first because the line is logged while the window is built.
    set_schedule(7, 5);
    const auto window = make_window();
    EXPECT_TRUE(logged(" - Backup scheduler will start in 60 seconds - Daily schedule: 07:05"));
}

// A check runs the backup only in the scheduled minute, whatever the second. The first check comes
// after the 60-second delay plus one 60-second tick: 01:58:30 gives 02:00:30, which still counts
// as 02:00, while 01:59:30 gives 02:01:30, which is a minute too late. A start at 02:00:10 is
// first checked at 02:02:10 and misses the minute as well.
TEST_F(BackupSchedulerTest, TheDaysRunDependsOnWhenTheProgramStarted) {
    struct Case {
        const char* name;
        QTime start;
        std::vector<QTime> runs_that_day;
    };
    // Schedule 02:00; the first check comes two minutes after the start.
    const Case cases[] = {
        {"started at 01:58:30, first check 02:00:30", QTime(1, 58, 30), {QTime(2, 0, 30)}},
        {"started at 01:59:30, first check 02:01:30", QTime(1, 59, 30), {}},
        {"started at midnight", QTime(0, 0), {QTime(2, 0)}},
        {"started within the minute", QTime(2, 0, 10), {}},
        {"started in the afternoon", QTime(15, 0), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework has already called SetUp() once; calling it again starts each case afresh.
        // The midnight case, for example, expects an empty stored date although the first case
        // ended with 2025-03-08.
        SetUp();
        run_times_.clear();
        dates_seen_.clear();
        backup_->calls.clear();
        record_runs();
        const auto window = make_window(c.start);

        // Stops one second short of midnight, so the runs counted here all belong to the start
        // day.
        timers_.advance_to(QTime(23, 59, 59));
        // Has to be an ASSERT: the loop below uses the same index for both lists and would read
        // past the end of the shorter one.
        ASSERT_EQ(run_times_.size(), c.runs_that_day.size());
        for (size_t i = 0; i < run_times_.size(); ++i) {
            EXPECT_EQ(run_times_[i], QDateTime(day(), c.runs_that_day[i]));
            // Stored once the tab has started the run.
            EXPECT_EQ(dates_seen_[i], "");
            EXPECT_TRUE(logged(" - KestrovaGUI - INFO - Running scheduled backup"));
        }
        const QString stored_that_day = run_times_.empty() ? "" : "2025-03-07";
        EXPECT_EQ(settings_store().value("last_backup_date").toString(), stored_that_day);

        // The next day's scheduled minute always has its backup.
        timers_.advance_to(QTime(2, 1));
        ASSERT_EQ(run_times_.size(), c.runs_that_day.size() + 1);
        // Only the date is compared, because the second of the run follows from the start time: a
        // start at 01:58:30 ticks at half past each minute.
        EXPECT_EQ(run_times_.back().date(), day().addDays(1));
        EXPECT_EQ(dates_seen_.back(), stored_that_day);
        EXPECT_EQ(settings_store().value("last_backup_date").toString(), "2025-03-08");
    }
}

TEST_F(BackupSchedulerTest, TrayBackupCountsAsTheDaysBackup) {
    set_schedule(14, 0);
    record_runs();
    const auto window = make_window(QTime(9, 58));
    timers_.advance_to(QTime(10, 0));
    ASSERT_EQ(backup_->runs(), 0);

    // The tray action starts the run directly, so the count rises and the date is stored without
    // advancing any timer. That stored date is what makes the 14:00 check skip the day.
    tray().menu_action("Run Backup Now")->trigger();
    EXPECT_EQ(backup_->runs(), 1);
    EXPECT_EQ(settings_store().value("last_backup_date").toString(), "2025-03-07");
    EXPECT_TRUE(logged(" - KestrovaGUI - INFO - Manual backup triggered"));

    timers_.advance_to(QTime(23, 59));
    EXPECT_EQ(backup_->runs(), 1) << "the scheduled minute passed without a backup";
    EXPECT_FALSE(logged(" - KestrovaGUI - INFO - Running scheduled backup"));

    // Goes on from 23:59 into the next day, where the stored 2025-03-07 no longer blocks the 14:00
    // run.
    timers_.advance_to(QTime(14, 1));
    EXPECT_EQ(backup_->runs(), 2);
    EXPECT_EQ(run_times_.back(), QDateTime(day().addDays(1), QTime(14, 0)));
}

TEST_F(BackupSchedulerTest, TimeChangedBetweenTicksAppliesFromTheNextTick) {
    record_runs();
    const auto window = make_window(QTime(1, 0));
    timers_.advance_to(QTime(1, 30));

    // Saved by the Settings tab through its own handle, without a set-up.
    set_schedule(1, 45);
    timers_.advance_to(QTime(1, 46));
    ASSERT_EQ(run_times_.size(), 1u);
    EXPECT_EQ(run_times_[0], QDateTime(day(), QTime(1, 45)));

    timers_.advance_to(QTime(23, 0));
    EXPECT_EQ(run_times_.size(), 1u) << "02:00 no longer applies, and once a day";
}

// Walks one window through a fixed sequence of set-ups and waits. After each step both the running
// timers and the total number of starts are compared, since a timer stopped and started again
// would look the same in active_timers() alone. Each step builds on the state the one before left,
// so the order of the rows matters.
TEST_F(BackupSchedulerTest, RepeatedSetUpsKeepOneTimerAndDisablingStopsIt) {
    record_runs();
    const auto window = make_window(QTime(1, 0));
    enum class Action { set_up, set_up_disabled, set_up_enabled, wait_a_minute };
    struct Step {
        const char* name;
        Action action;
        const Timers* expected;
        size_t started;  // timers ever started: a kept timer is not restarted
    };
    // The rows point at this vector and at the fixture's two constants, so it must be declared
    // before the table.
    const Timers none;
    const Step steps[] = {
        {"again while waiting", Action::set_up, &start_delay_only, 1},
        {"once more", Action::set_up, &start_delay_only, 1},
        {"the delay ends", Action::wait_a_minute, &tick_only, 2},
        {"again while ticking", Action::set_up, &tick_only, 2},
        {"once more while ticking", Action::set_up, &tick_only, 2},
        {"disabled", Action::set_up_disabled, &none, 2},
        {"still disabled", Action::set_up, &none, 2},
        {"disabled, a minute later", Action::wait_a_minute, &none, 2},
        {"enabled again", Action::set_up_enabled, &start_delay_only, 3},
        {"enabled, again while waiting", Action::set_up, &start_delay_only, 3},
        {"ticking again", Action::wait_a_minute, &tick_only, 4},
        {"disabled while ticking", Action::set_up_disabled, &none, 4},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // The enabled flag is written before setup_backup_timer() is called below, because the
        // set-up decides from the stored value whether a timer should run.
        switch (step.action) {
            case Action::set_up:
                break;
            case Action::set_up_disabled:
                set_enabled(false);
                break;
            case Action::set_up_enabled:
                set_enabled(true);
                break;
            case Action::wait_a_minute:
                timers_.advance(60s);
                break;
        }
        // Waiting must not be followed by a set-up, or the row would no longer show what the timer
        // does by itself.
        if (step.action != Action::wait_a_minute) {
            window->setup_backup_timer();
        }
        EXPECT_EQ(active_timers(), *step.expected);
        EXPECT_EQ(timers_.started(), step.started);
    }
    EXPECT_TRUE(
        logged(" - KestrovaGUI - INFO - Backup scheduler stopped - scheduled backups are "
               "disabled"));
    EXPECT_TRUE(logged(" - KestrovaGUI - INFO - Backup schedule updated - Daily schedule: 02:00"));

    // The three waits have brought the clock to 01:03 and the last step disabled the schedule, so
    // this passes 02:00 with no timer running.
    timers_.advance_to(QTime(23, 0));
    EXPECT_TRUE(run_times_.empty()) << "a stopped scheduler starts nothing";
}

TEST_F(BackupSchedulerTest, SetUpsWhileTickingRunTheDaysBackupOnce) {
    record_runs();
    const auto window = make_window(QTime(1, 0));
    timers_.advance_to(QTime(1, 59));
    // The set-ups come one minute before the scheduled time. If they began the start delay again,
    // the first check would fall at 02:01 and the 02:00 backup would be missed.
    for (int i = 0; i < 3; ++i) {
        window->setup_backup_timer();
    }
    timers_.advance_to(QTime(23, 0));
    ASSERT_EQ(run_times_.size(), 1u);
    EXPECT_EQ(run_times_[0], QDateTime(day(), QTime(2, 0)));
}

TEST_F(BackupSchedulerTest, TimeSavedAMinuteAheadIsMet) {
    // A set-up keeps the ticking timer, so no two-minute gap opens after a
    // save: a time saved for the next minute still gets its backup.
    record_runs();
    // The odd 30 seconds fix the rhythm of the ticks: after the save at 10:15:00 they come at
    // 10:15:30 and 10:16:30, and the second one falls in the saved minute. A new start delay would
    // put the first check at 10:17:00, too late.
    const auto window = make_window(QTime(10, 0, 30));
    timers_.advance_to(QTime(10, 15));
    set_schedule(10, 16);
    window->setup_backup_timer();
    timers_.advance_to(QTime(10, 17));
    ASSERT_EQ(run_times_.size(), 1u);
    EXPECT_EQ(run_times_[0], QDateTime(day(), QTime(10, 16, 30)));
}

// While the system's scheduler runs the daily backup (the option set and
// its task there), this one runs none: no day has two. Clearing the option
// and saving brings it back.
TEST_F(BackupSchedulerTest, WhileTheSystemRunsTheDailyBackupTheSchedulerStandsDown) {
    settings_store().setValue("scheduled_backup_without_app", true);
    settings_store().sync();
    system_task_exists_ = true;
    record_runs();
    const auto window = make_window(QTime(1, 0));
    EXPECT_EQ(timers_.started(), 0u);
    EXPECT_TRUE(logged(
        " - KestrovaGUI - INFO - Backup scheduler stood down - the system's scheduler runs the "
        "daily backup at 02:00 (kestrova-cli run)"));
    timers_.advance_to(QTime(23, 0));
    timers_.advance_to(QTime(3, 0));
    EXPECT_TRUE(run_times_.empty());

    settings_store().setValue("scheduled_backup_without_app", false);
    settings_store().sync();
    window->setup_backup_timer();
    timers_.advance_to(QTime(2, 1));
    ASSERT_EQ(run_times_.size(), 1u);
    EXPECT_EQ(run_times_[0], QDateTime(day().addDays(2), QTime(2, 0)));
}

// A task removed by hand while the option is still set must not leave the
// days without a backup.
TEST_F(BackupSchedulerTest, WithTheSystemsTaskMissingTheSchedulerRunsTheBackupItself) {
    settings_store().setValue("scheduled_backup_without_app", true);
    settings_store().sync();
    system_task_exists_ = false;
    record_runs();
    const auto window = make_window(QTime(1, 0));
    EXPECT_TRUE(logged(
        " - KestrovaGUI - WARNING - Scheduled backups are set to run from the system's scheduler, "
        "but its task is missing; Kestrova runs them itself while it is running"));
    timers_.advance_to(QTime(2, 1));
    ASSERT_EQ(run_times_.size(), 1u);
    EXPECT_EQ(run_times_[0], QDateTime(day(), QTime(2, 0)));
}

TEST_F(BackupSchedulerTest, DisabledScheduleStartsNoTimerAtAll) {
    set_enabled(false);
    record_runs();
    const auto window = make_window(QTime(1, 0));
    EXPECT_EQ(timers_.started(), 0u);
    EXPECT_FALSE(logged(" - Backup scheduler will start in 60 seconds"));
    // Nothing was running, so there is nothing to report as stopped; the line belongs to a
    // scheduler that was active before.
    EXPECT_FALSE(logged(" - Backup scheduler stopped"));
    timers_.advance_to(QTime(23, 0));
    EXPECT_TRUE(run_times_.empty());
}

// A missed backup: the scheduled time had passed when a check came (the
// program started late, or the first check after the start delay came a
// minute too late). Schedule 02:00, day 2025-03-07; the first check comes
// two minutes after the start.
TEST_F(BackupSchedulerTest, AMissedBackupRunsAtTheFirstLaterCheckOnlyWhenCatchingUp) {
    // Names the one log line a case expects. A run in the scheduled minute counts as scheduled
    // even with catching up switched on; missed is for a run at a later check.
    enum class Line { none, scheduled, missed };
    struct Case {
        const char* name;
        bool catch_up;
        QString last_backup_date;
        QTime start;
        std::vector<QTime> runs_that_day;
        Line logged;
    };
    // clang-format off
    const Case cases[] = {
        {"off: a start after the time runs nothing", false, "2025-03-06", QTime(10, 0),
         {}, Line::none},
        {"off: the first check a minute late runs nothing", false, "2025-03-06", QTime(1, 59, 30),
         {}, Line::none},
        {"on: the first check after the time runs it", true, "2025-03-06", QTime(10, 0),
         {QTime(10, 2)}, Line::missed},
        {"on: never backed up", true, "", QTime(10, 0),
         {QTime(10, 2)}, Line::missed},
        {"on: the first check a minute late", true, "2025-03-06", QTime(1, 59, 30),
         {QTime(2, 1, 30)}, Line::missed},
        {"on: today's backup has run", true, "2025-03-07", QTime(10, 0),
         {}, Line::none},
        {"on: a later day's date, the clock was put back", true, "2025-03-09", QTime(10, 0),
         {}, Line::none},
        {"on: before the time, the scheduled minute runs it", true, "2025-03-06", QTime(1, 0),
         {QTime(2, 0)}, Line::scheduled},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        run_times_.clear();
        dates_seen_.clear();
        // Written after SetUp(), which starts the case afresh, and before the window, whose first
        // check already depends on both values.
        set_catch_up(c.catch_up, c.last_backup_date);
        record_runs();
        const auto window = make_window(c.start);

        timers_.advance_to(QTime(23, 59, 59));
        ASSERT_EQ(run_times_.size(), c.runs_that_day.size());
        for (size_t i = 0; i < run_times_.size(); ++i) {
            EXPECT_EQ(run_times_[i], QDateTime(day(), c.runs_that_day[i]));
            EXPECT_EQ(dates_seen_[i], c.last_backup_date) << "stored once the run started";
        }
        // A day without a run must leave the stored date as it was, including the later
        // 2025-03-09.
        EXPECT_EQ(settings_store().value("last_backup_date").toString(),
                  run_times_.empty() ? c.last_backup_date : QString("2025-03-07"));
        // Comparing with a bool checks both directions: the line must be there in a missed case
        // and absent in the others.
        EXPECT_EQ(logged(" - KestrovaGUI - INFO - Running missed scheduled backup (scheduled for "
                         "02:00)"),
                  c.logged == Line::missed);
        EXPECT_EQ(logged(" - KestrovaGUI - INFO - Running scheduled backup"),
                  c.logged == Line::scheduled);
    }
}

TEST_F(BackupSchedulerTest, ACheckAfterTheComputerSleptOverTheTimeCatchesUp) {
    set_schedule(7, 30);
    set_catch_up(true, "2025-03-06");
    record_runs();
    const auto window = make_window(QTime(1, 0));
    timers_.advance_to(QTime(1, 10));
    // Catching up is on and the stored date is yesterday's, yet nothing may run at 01:10, because
    // 07:30 has not passed.
    ASSERT_TRUE(run_times_.empty());

    // Asleep from 01:10 to 09:00: no tick came in between.
    clock_->set(QDateTime(day(), QTime(9, 0)));
    // Moving the clock fires no timer, so the next tick only comes with this advance. The exact
    // time of that run is left open below, as long as it is not before 09:00.
    timers_.advance(60s);
    ASSERT_EQ(run_times_.size(), 1u);
    EXPECT_EQ(run_times_[0].date(), day());
    EXPECT_GE(run_times_[0].time(), QTime(9, 0));
    EXPECT_TRUE(
        logged(" - KestrovaGUI - INFO - Running missed scheduled backup (scheduled for 07:30)"));

    // The next day the scheduled minute has its backup, as always.
    timers_.advance_to(QTime(7, 31));
    ASSERT_EQ(run_times_.size(), 2u);
    EXPECT_EQ(run_times_[1].date(), day().addDays(1));
    EXPECT_EQ(run_times_[1].time().minute(), 30);
}

// The backup drive is not connected at the scheduled time: the tab's
// message comes once, each later check of the day tries again quietly, and
// the day is the backup's once a run has started.
TEST_F(BackupSchedulerTest, ABackupLocationNotAvailableIsToldOnceAndTriedUntilARunStarts) {
    constexpr UnavailableNotice message_box = UnavailableNotice::message_box;
    constexpr UnavailableNotice log_only = UnavailableNotice::log_only;
    record_runs();
    backup_->answer = BackupStart::location_not_available;
    const auto window = make_window(QTime(1, 0));
    // The checks at 02:00, 02:01, 02:02 and 02:03 make four attempts, and the extra 30 seconds
    // keep the end clear of a tick. Catching up is not switched on here, so the retries do not
    // depend on it.
    timers_.advance_to(QTime(2, 3, 30));
    ASSERT_EQ(run_times_.size(), 4u);
    for (size_t i = 0; i < run_times_.size(); ++i) {
        EXPECT_EQ(run_times_[i], QDateTime(day(), QTime(2, static_cast<int>(i))));
    }
    EXPECT_EQ(backup_->notices, (std::vector{message_box, log_only, log_only, log_only}));
    EXPECT_EQ(settings_store().value("last_backup_date").toString(), "") << "not the day's backup";

    // Connected again.
    backup_->answer = BackupStart::started;
    timers_.advance_to(QTime(23, 59));
    ASSERT_EQ(run_times_.size(), 5u) << "one run, and then none that day";
    EXPECT_EQ(run_times_.back(), QDateTime(day(), QTime(2, 4)));
    EXPECT_EQ(settings_store().value("last_backup_date").toString(), "2025-03-07");

    // The next time the drive is missing, the message comes again.
    backup_->answer = BackupStart::location_not_available;
    // The next day's checks at 02:00 and 02:01 add two attempts to the five. They are entries 5
    // and 6 of the notices: the message box first, then the log only.
    timers_.advance_to(QTime(2, 1, 30));
    ASSERT_EQ(run_times_.size(), 7u);
    EXPECT_EQ(backup_->notices.back(), log_only);
    EXPECT_EQ(backup_->notices[5], message_box);
}

// A refused start leaves the stored date alone, so that date cannot be what prevents a second try;
// the scheduler has to remember the attempt separately. The catch-up check at 10:02 is the only
// try of the day, and the next day's 02:00 run is not affected.
TEST_F(BackupSchedulerTest, AStartRefusedForAnotherReasonIsNotRepeatedThatDay) {
    set_catch_up(true, "2025-03-06");
    record_runs();
    backup_->answer = BackupStart::refused;
    const auto window = make_window(QTime(10, 0));
    timers_.advance_to(QTime(23, 59));
    ASSERT_EQ(run_times_.size(), 1u) << "the tab said why once";
    EXPECT_EQ(settings_store().value("last_backup_date").toString(), "2025-03-06");

    backup_->answer = BackupStart::started;
    timers_.advance_to(QTime(2, 1));
    ASSERT_EQ(run_times_.size(), 2u);
    EXPECT_EQ(run_times_.back(), QDateTime(day().addDays(1), QTime(2, 0)));
}

// In the second case the flag changes while the timer is ticking and no set-up follows. The timer
// therefore goes on, and it is the check itself that must read the flag and do nothing at 02:00 or
// later.
TEST_F(BackupSchedulerTest, ADisabledScheduleCatchesNothingUp) {
    struct Case {
        const char* name;
        bool disabled_before_start;
    };
    const Case cases[] = {
        {"disabled before the start", true},
        {"disabled while ticking, before the next set-up", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        run_times_.clear();
        set_catch_up(true, "2025-03-06");
        set_enabled(!c.disabled_before_start);
        record_runs();
        const auto window = make_window(QTime(1, 0));
        timers_.advance_to(QTime(1, 30));
        set_enabled(false);

        timers_.advance_to(QTime(23, 0));
        EXPECT_TRUE(run_times_.empty());
        EXPECT_FALSE(logged(" - KestrovaGUI - INFO - Running missed scheduled backup"));
    }
}

}  // namespace
}  // namespace kestrova
