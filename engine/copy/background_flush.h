#pragma once

// Writes a backup's copies out to the disk while the run is still copying.
// The run flushes the backup drive before it records any version; without
// this, that flush would find every copy of the run still in memory and
// keep the disk busy for seconds while nothing else happens.

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

namespace kestrova {

class BackgroundFlush {
public:
    // Flushes the file system of `folder` every `interval` until destroyed.
    BackgroundFlush(std::filesystem::path folder, std::chrono::milliseconds interval);
    // Stops the flushing; a flush under way is waited for.
    ~BackgroundFlush();

    BackgroundFlush(const BackgroundFlush&) = delete;
    BackgroundFlush& operator=(const BackgroundFlush&) = delete;

private:
    void work();

    std::filesystem::path folder_;
    std::chrono::milliseconds interval_;
    std::mutex mutex_;
    std::condition_variable stop_requested_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace kestrova
