#include "platform/running_instance.h"

#include <charconv>
#include <thread>

#include "platform/instance_record.h"

namespace kestrova::platform {

std::optional<std::int64_t> parse_instance_record(std::string_view text) {
    std::int64_t pid = 0;
    const char* end = text.data() + text.size();
    const auto [next, error] = std::from_chars(text.data(), end, pid);
    if (error != std::errc() || next == text.data() || (next != end && *next != '\n') || pid <= 1) {
        return std::nullopt;
    }
    return pid;
}

int replace_running_instance(const std::filesystem::path& runtime_folder, InstanceClaim& claim,
                             std::chrono::milliseconds patience) {
    using Clock = std::chrono::steady_clock;
    // Polling rather than a blocking wait: a blocking wait could not give up
    // on a holder that is not ours, and every round re-reads the holder, so
    // a launch that took the lock meanwhile is replaced as well.
    constexpr std::chrono::milliseconds kRetryPause{20};
    int terminated = 0;
    auto deadline = Clock::now() + patience;
    for (;;) {
        claim = claim_single_instance(runtime_folder);
        if (claim.state != InstanceState::another_running) {
            return terminated;
        }
        const int ended = terminate_running_instance(runtime_folder, patience);
        if (ended > 0) {
            // The lock is free now (the holder has ended); claim it at once.
            terminated += ended;
            deadline = Clock::now() + patience;
            continue;
        }
        // The recorded holder is not ours, or a new holder has not yet
        // recorded its process id.
        if (Clock::now() >= deadline) {
            return terminated;
        }
        std::this_thread::sleep_for(kRetryPause);
    }
}

}  // namespace kestrova::platform
