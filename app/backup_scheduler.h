#pragma once

// The daily scheduler: after a start delay it checks once a minute whether
// the configured hour and minute have come and today's backup has not run
// yet, and then starts it. By default there is no catch-up: a day whose
// scheduled minute no check falls into has no scheduled backup. With
// `catch_up_missed_backup` set, the first check after the scheduled time
// (the program started late, the computer slept) runs the day's backup when
// `last_backup_date` lies before today; a date after today (the clock was
// put back) counts as done. A disabled schedule runs nothing, even before
// the next set-up stops its timer.
//
// Only a run that really started is the day's backup. When the backup
// location is not available (app/services/backup_location.h) the scheduler shows the
// tab's message once, lets the tab log each later refusal only, and tries
// again at every later check of the day until a run starts; it never starts
// a new backup set by itself. A start refused for another reason (a backup
// already running) ends the day's scheduled starts, as the tab has said why.
//
// A repeated set-up (the Settings tab sets up again after every save) never
// adds a timer: with the schedule enabled it keeps the timer that is already
// waiting or ticking, since every check reads the time afresh, and only
// arms a start delay when there is none; with the schedule disabled it stops
// the timer.

#include <QDateTime>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>

#include "app/timers.h"
#include "tabs/backup_control.h"

namespace spdlog {
class logger;
}

namespace kestrova {

class AppSettings;
class Clock;

inline constexpr std::chrono::milliseconds kSchedulerStartDelay{60'000};
inline constexpr std::chrono::milliseconds kSchedulerTick{60'000};

class BackupScheduler {
public:
    // `run_backup` starts the day's backup (and records its date once it
    // started), telling a backup location that is not available as asked.
    // The settings and the clock must outlive the scheduler.
    using StartBackup = std::function<BackupStart(UnavailableNotice notice)>;
    BackupScheduler(AppSettings& settings, const Clock& clock,
                    std::shared_ptr<spdlog::logger> logger, TimerFactory make_timer,
                    StartBackup run_backup);
    ~BackupScheduler();
    BackupScheduler(const BackupScheduler&) = delete;
    BackupScheduler& operator=(const BackupScheduler&) = delete;

    // Applies the saved on/off state (see above).
    void setup();
    // The end of the start delay: from now on check every minute.
    void start_ticking();
    // One check; runs the backup in the scheduled minute, or after it when
    // catching up, once a day.
    void check();

    bool waiting_to_start() const { return start_delay_ != nullptr; }
    bool ticking() const { return tick_ != nullptr; }

private:
    QString schedule_text() const;
    bool missed_today(const QDateTime& now) const;
    void start(const QDate& today);
    void stop();

    AppSettings& settings_;
    const Clock& clock_;
    std::shared_ptr<spdlog::logger> logger_;
    TimerFactory make_timer_;
    StartBackup run_backup_;
    // The message about a backup location that is not available has been
    // shown, and no run has started since.
    bool unavailable_told_ = false;
    // A day whose scheduled start found the location not available: every
    // later check of it tries again.
    QDate retry_day_;
    // A day whose scheduled start was refused for another reason.
    QDate settled_day_;
    // At most one of the two exists at a time.
    std::unique_ptr<TimerHandle> start_delay_;
    std::unique_ptr<TimerHandle> tick_;
};

}  // namespace kestrova
