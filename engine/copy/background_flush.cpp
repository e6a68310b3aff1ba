#include "engine/copy/background_flush.h"

#include <utility>

#include "platform/durability.h"

namespace kestrova {

BackgroundFlush::BackgroundFlush(std::filesystem::path folder, std::chrono::milliseconds interval)
    : folder_(std::move(folder)), interval_(interval), thread_([this] { work(); }) {}

BackgroundFlush::~BackgroundFlush() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stop_requested_.notify_all();
    thread_.join();
}

void BackgroundFlush::work() {
    std::unique_lock lock(mutex_);
    while (!stop_requested_.wait_for(lock, interval_, [this] { return stopping_; })) {
        lock.unlock();
        // Only a head start: a failure here shows again in the flush that
        // guards the catalogue, which reports it.
        (void)platform::flush_file_system(folder_);
        lock.lock();
    }
}

}  // namespace kestrova
