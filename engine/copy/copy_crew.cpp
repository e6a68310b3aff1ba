#include "engine/copy/copy_crew.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <system_error>
#include <utility>

#include "engine/copy/copy_state.h"
#include "engine/copy/detached_workers.h"
#include "platform/path_text.h"

namespace kestrova {

struct CopyCrew::Shared {
    std::filesystem::path source_folder;
    std::filesystem::path destination_folder;
    std::vector<std::string> relative_paths;
    CopyFolderOverrides overrides;
    CopyOptions copy_options;  // what the threads need: no callback

    std::atomic<std::size_t> next{0};   // the next file a thread takes
    std::atomic<bool> stopping{false};  // hand out no further file

    std::mutex mutex;
    std::condition_variable changed;
    // A file's copy, from the moment a thread takes it until the caller does.
    std::vector<std::shared_ptr<CopyState>> states;
    std::size_t running = 0;  // threads that may still take a file
    std::string start_error;  // why the last thread could not be started
};

// Copies one file after the other until the list is done, the crew stops,
// or the caller leaves this thread behind in a stalled copy.
void CopyCrew::copy_in_turn(const std::shared_ptr<Shared>& shared) {
    const std::size_t count = shared->relative_paths.size();
    bool left_behind = false;
    while (!left_behind && !shared->stopping.load(std::memory_order_relaxed) &&
           !shared->copy_options.cancel.requested()) {
        const std::size_t index = shared->next.fetch_add(1, std::memory_order_relaxed);
        if (index >= count) {
            break;
        }
        auto state = std::make_shared<CopyState>();
        {
            std::lock_guard lock(shared->mutex);
            shared->states[index] = state;
        }
        shared->changed.notify_all();

        const std::string& relative_text = shared->relative_paths[index];
        const std::filesystem::path relative = platform::path_from_utf8(relative_text);
        const auto override = shared->overrides.find(relative_text);
        const std::filesystem::path& folder =
            override == shared->overrides.end() ? shared->destination_folder : override->second;
        run_copy(state, shared->source_folder / relative, folder / relative, shared->copy_options);
        std::lock_guard lock(state->mutex);
        left_behind = state->abandoned;
    }
    // A thread left behind was already counted out by the caller.
    if (!left_behind) {
        {
            std::lock_guard lock(shared->mutex);
            --shared->running;
        }
        shared->changed.notify_all();
    }
}

CopyCrew::CopyCrew(std::filesystem::path source_folder, std::filesystem::path destination_folder,
                   std::vector<std::string> relative_paths, const CopyOptions& options,
                   std::size_t threads, CopyFolderOverrides overrides)
    : shared_(std::make_shared<Shared>()) {
    shared_->overrides = std::move(overrides);
    shared_->source_folder = std::move(source_folder);
    shared_->destination_folder = std::move(destination_folder);
    shared_->relative_paths = std::move(relative_paths);
    shared_->states.resize(shared_->relative_paths.size());
    shared_->copy_options = copy_settings(options);
    const std::size_t wanted = std::max<std::size_t>(threads, 1);
    for (std::size_t started = 0; started < wanted; ++started) {
        start_thread();
    }
}

CopyCrew::~CopyCrew() {
    stop();
}

void CopyCrew::stop() {
    shared_->stopping = true;
    {
        std::lock_guard lock(shared_->mutex);
        for (std::size_t index = taken_; index < shared_->states.size(); ++index) {
            if (const auto& state = shared_->states[index]) {
                std::lock_guard state_lock(state->mutex);
                // The thread of a copy given up here no longer counts: it
                // ends when its copy does.
                if (!state->finished && !state->abandoned) {
                    state->abandoned = true;
                    --shared_->running;
                }
            }
        }
    }
    shared_->changed.notify_all();
}

void CopyCrew::start_thread() {
    {
        std::lock_guard lock(shared_->mutex);
        ++shared_->running;
    }
    try {
        run_detached([shared = shared_] { copy_in_turn(shared); });
    } catch (const std::system_error& failure) {
        std::lock_guard lock(shared_->mutex);
        --shared_->running;
        shared_->start_error = failure.what();
    }
}

CopyResult CopyCrew::take_next(const CopyOptions& options) {
    const std::size_t index = taken_++;
    std::shared_ptr<CopyState> state;
    {
        std::unique_lock lock(shared_->mutex);
        // Every file before this one was taken by a thread first, so a file
        // not yet taken waits only for a free thread.
        shared_->changed.wait(
            lock, [&] { return shared_->states[index] != nullptr || shared_->running == 0; });
        state = std::move(shared_->states[index]);
        if (!state) {
            CopyResult result;
            result.error =
                shared_->start_error.empty() ? "copy was not started" : shared_->start_error;
            return result;
        }
    }
    CopyResult result = watch_copy_state(state, options);
    bool left_behind = false;
    {
        std::lock_guard lock(state->mutex);
        left_behind = state->abandoned;
    }
    if (left_behind) {
        // The thread stuck in this copy no longer counts; after a stall
        // another takes its place.
        {
            std::lock_guard lock(shared_->mutex);
            --shared_->running;
        }
        shared_->changed.notify_all();
        if (result.stalled) {
            start_thread();
        }
    }
    return result;
}

std::size_t CopyCrew::started() const {
    return std::min(shared_->next.load(std::memory_order_relaxed), shared_->relative_paths.size());
}

bool CopyCrew::wait_until_idle(std::chrono::milliseconds limit) {
    std::unique_lock lock(shared_->mutex);
    return shared_->changed.wait_for(lock, limit, [&] { return shared_->running == 0; });
}

}  // namespace kestrova
