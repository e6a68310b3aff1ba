#pragma once

// The progress of a long command on standard error: one line, rewritten in
// place, only where a person watches it (a terminal). While it is shown,
// the log lines that standard error carries are written above it.

#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/run/task_progress.h"

namespace spdlog::sinks {
class sink;
}

namespace kestrova::cli {

// "Verifying: 120/5000 files, 1.20 GB of 3.40 GB, about 2 min left".
std::string progress_line(std::string_view activity, const TaskProgress& progress,
                          std::optional<double> seconds_left);

// Safe to use from several threads.
class TerminalProgress {
public:
    // `enabled` false: every call does nothing and the log is left as it is.
    TerminalProgress(std::ostream& err, std::string activity, bool enabled);
    ~TerminalProgress();
    TerminalProgress(const TerminalProgress&) = delete;
    TerminalProgress& operator=(const TerminalProgress&) = delete;

    void show(const TaskProgress& progress);
    void clear();
    // Writes `text` (whole lines) above the progress line.
    void write_above(std::string_view text);

private:
    void erase_line();

    std::ostream& err_;
    std::string activity_;
    bool enabled_;
    std::chrono::steady_clock::time_point started_;
    std::mutex mutex_;
    std::string line_;  // on screen now; empty when cleared
    // The loggers' lines, routed through write_above() while enabled.
    std::vector<std::shared_ptr<spdlog::sinks::sink>> log_sinks_;
};

}  // namespace kestrova::cli
