#pragma once

// The progress of a long task over stored copies (verifying, rebuilding,
// restoring a folder), as a front end shows it: files and bytes done of
// the total, and the time remaining that the bytes give.

#include <cstdint>
#include <functional>
#include <optional>

namespace kestrova {

struct TaskProgress {
    std::uint64_t files_done = 0;
    std::uint64_t files_total = 0;
    std::uint64_t bytes_done = 0;
    std::uint64_t bytes_total = 0;
};

// Called on the thread that runs the task, a few times a second at most and
// once at the end.
using TaskProgressCallback = std::function<void(const TaskProgress&)>;

// The seconds left at the pace so far; none until enough is done to tell
// (the first second, or the first MiB).
inline std::optional<double> seconds_remaining(const TaskProgress& progress,
                                               double seconds_elapsed) {
    constexpr double kLeastSeconds = 1.0;
    constexpr std::uint64_t kLeastBytes = 1'048'576;
    if (seconds_elapsed < kLeastSeconds || progress.bytes_done < kLeastBytes ||
        progress.bytes_total < progress.bytes_done) {
        return std::nullopt;
    }
    const double pace = static_cast<double>(progress.bytes_done) / seconds_elapsed;
    return static_cast<double>(progress.bytes_total - progress.bytes_done) / pace;
}

}  // namespace kestrova
