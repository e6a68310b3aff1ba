/*
 * Feeds the text from one reader thread and ends it in two steps, a timed wait for the natural end
 * and then a stop flag; `mutex_` guards the text and `ended_`.
 */
#include "platform/output_drain.h"

#include <utility>

namespace kestrova::platform {

OutputDrain::OutputDrain(ReadSome read_some, std::function<void()> close)
    : read_some_(std::move(read_some)), close_(std::move(close)), thread_([this] { run(); }) {}

OutputDrain::~OutputDrain() {
    stop(std::chrono::milliseconds(0));
}

void OutputDrain::run() {
    char buffer[16384];
    while (!stop_.load()) {
        const std::optional<std::size_t> got = read_some_(buffer, sizeof buffer);
        if (!got) {
            break;
        }
        if (*got > 0) {
            std::lock_guard lock(mutex_);
            output_.append(buffer, *got);
        }
    }
    // Closed before `ended_` is set, so a waiter that sees the end also finds the pipe closed.
    close_();
    std::lock_guard lock(mutex_);
    ended_ = true;
    ended_changed_.notify_all();
}

void OutputDrain::stop(std::chrono::milliseconds grace) {
    // Already joined: the destructor stops again after an explicit stop.
    if (!thread_.joinable()) {
        return;
    }
    {
        std::unique_lock lock(mutex_);
        ended_changed_.wait_for(lock, grace, [this] { return ended_; });
    }
    // Seen only between reads, so the join lasts until the current `read_some_` returns.
    stop_.store(true);
    thread_.join();
}

std::string OutputDrain::output() const {
    std::lock_guard lock(mutex_);
    return output_;
}

}  // namespace kestrova::platform
