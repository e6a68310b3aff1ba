#include "cli/terminal_progress.h"

#include <algorithm>
#include <cmath>

#include "engine/catalogue/format_bytes.h"

namespace kestrova::cli {

std::string remaining_text(double seconds) {
    const auto whole = static_cast<long long>(std::ceil(seconds));
    if (whole < 60) {
        return "about " + std::to_string(std::max(whole, 1LL)) + " s left";
    }
    const long long minutes = (whole + 30) / 60;
    if (minutes < 60) {
        return "about " + std::to_string(minutes) + " min left";
    }
    return "about " + std::to_string(minutes / 60) + " h " + std::to_string(minutes % 60) +
           " min left";
}

std::string progress_line(std::string_view activity, const TaskProgress& progress,
                          std::optional<double> seconds_left) {
    std::string line = std::string(activity) + ": " + std::to_string(progress.files_done) + "/" +
                       std::to_string(progress.files_total) + " files, " +
                       format_bytes(static_cast<double>(progress.bytes_done)) + " of " +
                       format_bytes(static_cast<double>(progress.bytes_total));
    if (seconds_left) {
        line += ", " + remaining_text(*seconds_left);
    }
    return line;
}

TerminalProgress::TerminalProgress(std::ostream& err, std::string activity, bool enabled)
    : err_(err),
      activity_(std::move(activity)),
      enabled_(enabled),
      started_(std::chrono::steady_clock::now()) {}

TerminalProgress::~TerminalProgress() {
    clear();
}

void TerminalProgress::show(const TaskProgress& progress) {
    if (!enabled_) {
        return;
    }
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    const std::string line =
        progress_line(activity_, progress, seconds_remaining(progress, elapsed));
    // Spaces cover what is left of a longer line before.
    err_ << '\r' << line << std::string(shown_ > line.size() ? shown_ - line.size() : 0, ' ')
         << std::flush;
    shown_ = line.size();
}

void TerminalProgress::clear() {
    if (!enabled_ || shown_ == 0) {
        return;
    }
    err_ << '\r' << std::string(shown_, ' ') << '\r' << std::flush;
    shown_ = 0;
}

}  // namespace kestrova::cli
