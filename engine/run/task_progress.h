#pragma once

// The progress of a long task over stored copies (verifying, rebuilding,
// restoring a folder), as a front end shows it: files and bytes done of
// the total, and the time remaining that the bytes give.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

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

// The progress of a task whose bytes are read on several threads: they add
// bytes as they go; the task's own thread counts files and reports.
class SharedProgress {
public:
    SharedProgress(TaskProgressCallback callback, std::uint64_t files_total,
                   std::uint64_t bytes_total)
        : callback_(std::move(callback)) {
        progress_.files_total = files_total;
        progress_.bytes_total = bytes_total;
    }

    // From any thread.
    void add_bytes(std::uint64_t bytes) { bytes_done_.fetch_add(bytes, std::memory_order_relaxed); }

    // From the task's thread.
    void file_done() { ++progress_.files_done; }
    void report() {
        if (callback_) {
            progress_.bytes_done =
                std::min(bytes_done_.load(std::memory_order_relaxed), progress_.bytes_total);
            callback_(progress_);
        }
    }

private:
    TaskProgressCallback callback_;
    TaskProgress progress_;
    std::atomic<std::uint64_t> bytes_done_{0};
};

// Lets a task report progress a few times a second, however many small
// files it goes through.
class ProgressThrottle {
public:
    // True at most once per interval, and on the first call.
    bool due() {
        const auto now = std::chrono::steady_clock::now();
        if (reported_ && now - last_ < kInterval) {
            return false;
        }
        reported_ = true;
        last_ = now;
        return true;
    }

private:
    static constexpr std::chrono::milliseconds kInterval{200};
    bool reported_ = false;
    std::chrono::steady_clock::time_point last_;
};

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

// "about 2 min left" and the like, for `seconds_remaining`'s answer.
std::string remaining_text(double seconds);

}  // namespace kestrova
