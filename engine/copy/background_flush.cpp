#include "engine/copy/background_flush.h"

#include <utility>

namespace kestrova {

BackgroundFlush::BackgroundFlush(std::filesystem::path folder, std::chrono::milliseconds interval,
                                 Flush flush, AfterFlush after_flush)
    : folder_(std::move(folder)),
      interval_(interval),
      flush_(flush ? std::move(flush) : Flush(&platform::flush_file_system)),
      after_flush_(std::move(after_flush)),
      thread_([this] { work(); }) {}

BackgroundFlush::~BackgroundFlush() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stop_requested_.notify_all();
    thread_.join();
}

std::uint64_t BackgroundFlush::flushes_begun() const {
    std::lock_guard lock(mutex_);
    return begun_;
}

void BackgroundFlush::work() {
    std::unique_lock lock(mutex_);
    while (!stop_requested_.wait_for(lock, interval_, [this] { return stopping_; })) {
        // Counted before the flush starts: whatever was in place when the
        // count was read lies before this flush.
        const std::uint64_t number = ++begun_;
        lock.unlock();
        // A failure covers nothing; it shows again in the flush that guards
        // the catalogue at the end of the copies, which reports it.
        if (flush_(folder_).ok && after_flush_) {
            after_flush_(number);
        }
        lock.lock();
    }
}

}  // namespace kestrova
