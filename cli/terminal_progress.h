#pragma once

// The progress of a long command on standard error: one line, rewritten in
// place, only where a person watches it (a terminal); cleared before any
// other line is written.

#include <chrono>
#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "engine/run/task_progress.h"

namespace kestrova::cli {

// "about 2 min left" and the like.
std::string remaining_text(double seconds);

// "Verifying: 120/5000 files, 1.20 GB of 3.40 GB, about 2 min left".
std::string progress_line(std::string_view activity, const TaskProgress& progress,
                          std::optional<double> seconds_left);

class TerminalProgress {
public:
    TerminalProgress(std::ostream& err, std::string activity, bool enabled);
    ~TerminalProgress();
    TerminalProgress(const TerminalProgress&) = delete;
    TerminalProgress& operator=(const TerminalProgress&) = delete;

    void show(const TaskProgress& progress);
    void clear();

private:
    std::ostream& err_;
    std::string activity_;
    bool enabled_;
    std::chrono::steady_clock::time_point started_;
    std::size_t shown_ = 0;  // characters of the line on screen
};

}  // namespace kestrova::cli
