#include "app/command_watcher.h"

#include <spdlog/logger.h>

#include <QTimer>
#include <exception>

#include "platform/runtime_folder.h"

namespace kestrova {

CommandTaker runtime_folder_command_taker() {
    return [] {
        // The folder is looked up afresh on every take, so a failure now does not rule out success
        // at a later check.
        const platform::FolderResult folder = platform::runtime_folder();
        if (!folder.ok()) {
            platform::CommandTakeResult result;
            result.error = folder.error;
            return result;
        }
        return platform::take_command(folder.folder);
    };
}

CommandWatcher::CommandWatcher(CommandTaker take, std::shared_ptr<spdlog::logger> logger,
                               ViewVersions view_versions, QObject* parent, ShowWindow show_window)
    : QObject(parent),
      take_(std::move(take)),
      logger_(std::move(logger)),
      view_versions_(std::move(view_versions)),
      show_window_(std::move(show_window)) {}

void CommandWatcher::start(std::chrono::milliseconds interval) {
    // A second start reuses the timer and only changes its interval; connecting again would run
    // the check twice per timeout.
    if (timer_ == nullptr) {
        timer_ = new QTimer(this);
        connect(timer_, &QTimer::timeout, this, &CommandWatcher::check_for_commands);
    }
    timer_->start(interval);
}

bool CommandWatcher::is_running() const {
    return timer_ != nullptr && timer_->isActive();
}

void CommandWatcher::check_for_commands() {
    try {
        const platform::CommandTakeResult taken = take_();
        if (!taken.present) {
            acted_on_in_place_.reset();
            last_error_.clear();
            return;
        }
        if (!taken.ok()) {
            report_error(taken.error);
            return;
        }
        last_error_.clear();
        if (taken.left_in_place) {
            if (acted_on_in_place_ == taken.left_in_place) {
                return;
            }
            acted_on_in_place_ = taken.left_in_place;
        } else {
            acted_on_in_place_.reset();
        }
        if (taken.show_window || taken.backup_and_shutdown) {
            if (taken.backup_and_shutdown) {
                logger_->info(
                    "Backup and shutdown requested by another launch: a backup is already "
                    "running, so none is started");
            } else {
                logger_->info("Another launch found a backup running: showing the window");
            }
            if (show_window_) {
                show_window_();
            }
            return;
        }
        if (!taken.view_versions) {
            return;
        }
        logger_->info("Received command to view versions of: {}", taken.view_versions->string());
        view_versions_(*taken.view_versions);
    } catch (const std::exception& error) {
        report_error(error.what());
    }
}

void CommandWatcher::report_error(const std::string& error) {
    // A lasting failure is logged once rather than at every check; a different error in between
    // makes the first one count as new again.
    if (error == last_error_) {
        return;
    }
    last_error_ = error;
    logger_->error("Error checking for commands: {}", error);
}

}  // namespace kestrova
