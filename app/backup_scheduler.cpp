#include "app/backup_scheduler.h"

#include <spdlog/logger.h>

#include "app/services/clock.h"
#include "app/settings/settings.h"

namespace kestrova {

BackupScheduler::BackupScheduler(AppSettings& settings, const Clock& clock,
                                 std::shared_ptr<spdlog::logger> logger, TimerFactory make_timer,
                                 StartBackup run_backup)
    : settings_(settings),
      clock_(clock),
      logger_(std::move(logger)),
      make_timer_(std::move(make_timer)),
      run_backup_(std::move(run_backup)) {}

BackupScheduler::~BackupScheduler() = default;

QString BackupScheduler::schedule_text() const {
    return QStringLiteral("%1:%2")
        .arg(settings_.schedule_hour(), 2, 10, QLatin1Char('0'))
        .arg(settings_.schedule_minute(), 2, 10, QLatin1Char('0'));
}

void BackupScheduler::setup() {
    if (!settings_.scheduled_backup_enabled()) {
        if (waiting_to_start() || ticking()) {
            stop();
            logger_->info("Backup scheduler stopped - scheduled backups are disabled");
        }
        return;
    }
    if (waiting_to_start() || ticking()) {
        // Restarting would leave the next two minutes unchecked, so a time
        // saved for a minute or two ahead would pass without its backup.
        logger_->info("Backup schedule updated - Daily schedule: {}",
                      schedule_text().toStdString());
        return;
    }
    start_delay_ =
        make_timer_(kSchedulerStartDelay, TimerMode::single_shot, [this] { start_ticking(); });
    logger_->info("Backup scheduler will start in 60 seconds - Daily schedule: {}",
                  schedule_text().toStdString());
}

void BackupScheduler::start_ticking() {
    // Called from the start delay's own timeout, which may end the delay.
    start_delay_.reset();
    tick_ = make_timer_(kSchedulerTick, TimerMode::repeating, [this] { check(); });
    logger_->info("Backup scheduler started and active");
}

void BackupScheduler::check() {
    if (!settings_.scheduled_backup_enabled()) {
        return;
    }
    // One reading for time and date, so a check just before midnight never
    // mixes yesterday's minute with today's date.
    const QDateTime now = clock_.now();
    const QDate today = now.date();
    if (settled_day_ == today) {
        return;
    }
    if (now.time().hour() == settings_.schedule_hour() &&
        now.time().minute() == settings_.schedule_minute()) {
        if (settings_.last_backup_date() == date_text(today)) {
            return;
        }
        logger_->info("Running scheduled backup");
        start(today);
        return;
    }
    if (retry_day_ == today && missed_today(now)) {
        // The tab logs each refusal; a start says itself that it started.
        start(today);
        return;
    }
    if (settings_.catch_up_missed_backup() && missed_today(now)) {
        logger_->info("Running missed scheduled backup (scheduled for {})",
                      schedule_text().toStdString());
        start(today);
    }
}

void BackupScheduler::start(const QDate& today) {
    const UnavailableNotice notice =
        unavailable_told_ ? UnavailableNotice::log_only : UnavailableNotice::message_box;
    switch (run_backup_(notice)) {
        case BackupStart::started:
            unavailable_told_ = false;
            retry_day_ = QDate();
            break;
        case BackupStart::location_not_available:
            unavailable_told_ = true;
            retry_day_ = today;
            break;
        case BackupStart::refused:
            settled_day_ = today;
            break;
    }
}

bool BackupScheduler::missed_today(const QDateTime& now) const {
    const QTime scheduled(settings_.schedule_hour(), settings_.schedule_minute());
    if (!scheduled.isValid() || now.time() < scheduled) {
        return false;
    }
    // A date that cannot be read counts as none: better one backup too many
    // than a day without one.
    const QDate last = QDate::fromString(settings_.last_backup_date(), Qt::ISODate);
    return !last.isValid() || last < now.date();
}

void BackupScheduler::stop() {
    start_delay_.reset();
    tick_.reset();
}

}  // namespace kestrova
