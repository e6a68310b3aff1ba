#pragma once

// What a copy's worker thread and the thread that watches it share, for the
// engine's copy helpers only.

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "engine/copy/stall_guarded_copy.h"

namespace kestrova {

// The copy thread holds it by shared_ptr, so a thread left behind after a
// stall never points at anything that is gone.
struct CopyState {
    std::mutex mutex;
    std::condition_variable changed;
    std::filesystem::path temporary;  // known once the thread created it
    std::uint64_t total = 0;          // the source's size, known once it is open
    bool finished = false;            // the thread has nothing more to do
    bool committing = false;          // the complete file is being put in place
    bool abandoned = false;           // the caller gave up: never put it in place
    bool success = false;
    std::string error;
    std::string folder_error;        // the destination's folder could not be made
    bool source_unreadable = false;  // `error` came from opening the source
    bool digest_mismatch = false;    // the bytes do not match CopyOptions::expected_md5
    bool cancelled = false;          // stopped for CopyOptions::cancel
    std::optional<std::string> md5;
};

// What a copy thread keeps of `options`: how to copy, without the caller's
// progress callback and limits.
CopyOptions copy_settings(const CopyOptions& options);

// The copy thread's whole work: `source` into a temporary file beside
// `dest`, renamed into place when complete unless the watcher gave up.
void run_copy(const std::shared_ptr<CopyState>& state, const std::filesystem::path& source,
              const std::filesystem::path& dest, const CopyOptions& options);

// Waits for the copy of `state` to end, giving it up once its temporary file
// has not grown for the stall limit.
CopyResult watch_copy_state(const std::shared_ptr<CopyState>& state, const CopyOptions& options);

}  // namespace kestrova
