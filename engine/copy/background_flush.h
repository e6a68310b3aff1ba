#pragma once

// Writes a backup's copies out to the disk while the run is still copying.
// The run flushes the backup drive before it records any version; without
// this, that flush would find every copy of the run still in memory and
// keep the disk busy for seconds while nothing else happens.
//
// The flushes are numbered from 1 in the order they begin. A copy that was
// in place when flushes_begun() answered n is on the disk once a flush
// numbered above n has succeeded: that flush began after the copy landed.
// The hook after each successful flush lets the run record the versions of
// the copies it covered while later files are still copying.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/durability.h"

namespace kestrova {

class BackgroundFlush {
public:
    using Flush = std::function<platform::FlushResult(const std::filesystem::path&)>;
    // Called on the flushing thread with the number of a flush that succeeded.
    using AfterFlush = std::function<void(std::uint64_t flush_number)>;

    // Flushes the file system of `folder` with `flush` (empty: the
    // platform's) every `interval` until destroyed, calling `after_flush`
    // (may be empty) after each flush that succeeded.
    BackgroundFlush(std::filesystem::path folder, std::chrono::milliseconds interval,
                    Flush flush = {}, AfterFlush after_flush = {});
    // Stops the flushing; a flush (and its hook) under way is waited for.
    ~BackgroundFlush();

    BackgroundFlush(const BackgroundFlush&) = delete;
    BackgroundFlush& operator=(const BackgroundFlush&) = delete;

    // How many flushes have begun so far.
    std::uint64_t flushes_begun() const;

private:
    void work();

    std::filesystem::path folder_;
    std::chrono::milliseconds interval_;
    Flush flush_;
    AfterFlush after_flush_;
    mutable std::mutex mutex_;
    std::condition_variable stop_requested_;
    bool stopping_ = false;
    std::uint64_t begun_ = 0;
    std::thread thread_;
};

}  // namespace kestrova
