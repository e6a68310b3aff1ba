#pragma once

// The command watcher: every 500 ms the running instance takes the request a
// second launch left in the command file and acts on it: view-versions opens
// a file's versions in the Recovery tab; "show" and "backup-and-shutdown"
// come from a launch that found this instance in the middle of a backup, and
// show the window (the second is logged as a backup already running).

#include <QObject>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/command_file.h"

class QTimer;

namespace spdlog {
class logger;
}

namespace kestrova {

// Takes the pending request (reads and deletes the command file).
using CommandTaker = std::function<platform::CommandTakeResult()>;

// The command file in the per-user runtime folder, where a second launch
// writes it.
CommandTaker runtime_folder_command_taker();

inline constexpr std::chrono::milliseconds kCommandWatchInterval{500};

class CommandWatcher : public QObject {
    Q_OBJECT

public:
    using ViewVersions = std::function<void(const std::filesystem::path& file)>;
    using ShowWindow = std::function<void()>;

    CommandWatcher(CommandTaker take, std::shared_ptr<spdlog::logger> logger,
                   ViewVersions view_versions, QObject* parent, ShowWindow show_window = {});

    // Starts the repeating timer.
    void start(std::chrono::milliseconds interval = kCommandWatchInterval);
    bool is_running() const;

public Q_SLOTS:
    // One tick: takes the request, if any, and acts on it. Never throws.
    void check_for_commands();

private:
    void report_error(const std::string& error);

    CommandTaker take_;
    std::shared_ptr<spdlog::logger> logger_;
    ViewVersions view_versions_;
    ShowWindow show_window_;
    QTimer* timer_ = nullptr;
    // A request that could not be deleted is acted on once; this is it.
    std::optional<platform::CommandStamp> acted_on_in_place_;
    // The same failure at every tick is logged once.
    std::string last_error_;
};

}  // namespace kestrova
