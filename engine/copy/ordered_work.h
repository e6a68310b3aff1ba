#pragma once

// Work over many stored copies on a few threads, its results handed back
// in order: the digests of a check go on while the calling thread reports
// the ones before, so lines come out in the order of the list.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace kestrova {

// Runs `work(i)` for every i below `count` on `threads` threads and calls
// `deliver(i, result)` on the calling thread in the order of i; `tick` is
// called on the calling thread about every `tick_every`, also while it waits.
// An exception of `work` reaches the caller when its result is due.
template <typename Result>
void run_in_order(std::size_t count, std::size_t threads,
                  const std::function<Result(std::size_t)>& work,
                  const std::function<void(std::size_t, Result&)>& deliver,
                  const std::function<void()>& tick, std::chrono::milliseconds tick_every) {
    std::mutex mutex;
    std::condition_variable finished;
    std::vector<std::optional<Result>> results(count);
    std::vector<std::exception_ptr> failures(count);
    std::size_t next = 0;
    std::size_t awaited = 0;  // the result the calling thread waits for
    bool stopping = false;
    const auto worker = [&] {
        while (true) {
            std::size_t index = 0;
            {
                std::lock_guard lock(mutex);
                if (stopping || next == count) {
                    return;
                }
                index = next++;
            }
            std::optional<Result> result;
            std::exception_ptr failure;
            try {
                result.emplace(work(index));
            } catch (...) {
                failure = std::current_exception();
            }
            std::lock_guard lock(mutex);
            results[index] = std::move(result);
            failures[index] = failure;
            // Waking the caller for results it does not wait for yet costs
            // more than the work of a small file.
            if (index == awaited) {
                finished.notify_one();
            }
        }
    };
    std::vector<std::jthread> pool;
    for (std::size_t i = 0; i < std::max<std::size_t>(threads, 1) && i < count; ++i) {
        pool.emplace_back(worker);
    }
    const auto stop = [&] {
        std::lock_guard lock(mutex);
        stopping = true;
    };
    auto last_tick = std::chrono::steady_clock::now();
    const auto tick_if_due = [&] {
        const auto now = std::chrono::steady_clock::now();
        if (tick && now - last_tick >= tick_every) {
            last_tick = now;
            tick();
        }
    };
    try {
        for (std::size_t index = 0; index < count; ++index) {
            std::unique_lock lock(mutex);
            awaited = index;
            while (!results[index] && !failures[index]) {
                if (!finished.wait_for(lock, tick_every,
                                       [&] { return results[index] || failures[index]; })) {
                    lock.unlock();
                    tick_if_due();
                    lock.lock();
                }
            }
            if (failures[index]) {
                std::rethrow_exception(failures[index]);
            }
            Result result = std::move(*results[index]);
            results[index].reset();
            lock.unlock();
            deliver(index, result);
            tick_if_due();
        }
    } catch (...) {
        stop();
        throw;
    }
}

}  // namespace kestrova
