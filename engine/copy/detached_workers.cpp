#include "engine/copy/detached_workers.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace kestrova {
namespace {

constexpr std::chrono::seconds kIdleLifetime{2};

// Shared by all workers. It is never destroyed: a detached worker may still
// wait on it while the program's static objects are torn down.
struct Workers {
    std::mutex mutex;
    std::condition_variable task_queued;
    std::deque<std::function<void()>> tasks;
    // Idle workers no queued task has been promised to yet.
    int unclaimed_idle = 0;
};

Workers& workers() {
    static auto* shared = new Workers;
    return *shared;
}

void work(Workers& shared, std::function<void()> task) {
    while (true) {
        task();
        task = nullptr;

        std::unique_lock lock(shared.mutex);
        ++shared.unclaimed_idle;
        // A task queued while this worker waits was promised to it (or to
        // another idle worker): whoever wakes first takes it.
        const bool got_one =
            shared.task_queued.wait_for(lock, kIdleLifetime, [&] { return !shared.tasks.empty(); });
        if (!got_one) {
            --shared.unclaimed_idle;
            return;
        }
        task = std::move(shared.tasks.front());
        shared.tasks.pop_front();
    }
}

}  // namespace

void run_detached(std::function<void()> task) {
    Workers& shared = workers();
    {
        std::lock_guard lock(shared.mutex);
        if (shared.unclaimed_idle > 0) {
            --shared.unclaimed_idle;
            shared.tasks.push_back(std::move(task));
            shared.task_queued.notify_one();
            return;
        }
    }
    std::thread(work, std::ref(shared), std::move(task)).detach();
}

}  // namespace kestrova
