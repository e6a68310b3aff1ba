#pragma once

// Digests of finished backup copies, computed on worker threads while the
// run goes on copying the next files. The digest's own messages (time-outs,
// unreadable copies) are held back with each result, so the run can log
// them at their place in the indexing step, in file order.

#include <spdlog/common.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/copy/content_digest.h"

namespace kestrova {

// A log record held back for later: its level and its finished text.
struct HeldMessage {
    spdlog::level::level_enum level = spdlog::level::info;
    std::string text;
};

struct DigestOutcome {
    std::optional<std::string> md5;
    // The copy's size as it lies (none when its status cannot be read): a
    // source rewritten between the scan and its copy leaves a copy of
    // another size than the scan saw.
    std::optional<std::int64_t> size;
    std::vector<HeldMessage> messages;
};

class DigestPipeline {
public:
    // `level` is the least level worth holding back (the engine logger's).
    DigestPipeline(DigestLimits limits, spdlog::level::level_enum level, std::size_t threads);
    // Work still queued is dropped; a digest in progress is waited for.
    ~DigestPipeline();

    DigestPipeline(const DigestPipeline&) = delete;
    DigestPipeline& operator=(const DigestPipeline&) = delete;

    // Queues the digest of `copy` and answers its ticket.
    std::size_t submit(std::filesystem::path copy);

    // Waits for the ticket's digest and hands it over (once per ticket).
    DigestOutcome take(std::size_t ticket);
    // A copy of the ticket's digest when it is done, else none; take()
    // still hands it over.
    std::optional<DigestOutcome> peek(std::size_t ticket);

    // Starts more workers until there are `threads`: once the copies are
    // done, the cores they used can digest the copies still waiting.
    void widen_to(std::size_t threads);

private:
    struct Job {
        std::size_t ticket = 0;
        std::filesystem::path copy;
    };

    void work();

    DigestLimits limits_;
    spdlog::level::level_enum level_;
    std::mutex mutex_;
    std::condition_variable queued_;
    std::condition_variable finished_;
    std::deque<Job> jobs_;
    std::deque<DigestOutcome> outcomes_;
    std::vector<bool> done_;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace kestrova
