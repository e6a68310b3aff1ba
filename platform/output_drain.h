#pragma once

// The reading side of a child's standard output: a thread of its own reads
// the pipe at all times, so the child never waits on a full pipe, and keeps
// what it read. How the pipe is read is the system's (`ReadSome`); the
// thread, the text and the ending are the same everywhere.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace kestrova::platform {

class OutputDrain {
public:
    // Reads what the pipe holds into `buffer`, waiting a short while at
    // most: the number of bytes read (0 when nothing came), or nothing at
    // the end of the output or on an error.
    using ReadSome = std::function<std::optional<std::size_t>(char* buffer, std::size_t size)>;

    // Starts reading; `close` runs on the drain's thread when it is done
    // with the pipe.
    OutputDrain(ReadSome read_some, std::function<void()> close);
    // Stops at once.
    ~OutputDrain();
    OutputDrain(const OutputDrain&) = delete;
    OutputDrain& operator=(const OutputDrain&) = delete;

    // Waits up to `grace` for the end of the output, then stops reading.
    void stop(std::chrono::milliseconds grace);

    // What was read so far.
    std::string output() const;

private:
    void run();

    ReadSome read_some_;
    std::function<void()> close_;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::condition_variable ended_changed_;
    bool ended_ = false;
    std::string output_;
    std::thread thread_;  // last: it starts once everything above exists
};

}  // namespace kestrova::platform
