#include "platform/running_instance.h"

#include <charconv>
#include <string>
#include <thread>

#include "platform/instance_record.h"

namespace kestrova::platform {

namespace {

constexpr std::string_view kBackupFlagName = "backup=";

}  // namespace

std::string instance_record_text(std::int64_t pid, bool backup_running) {
    return std::to_string(pid) + "\n" + std::string(kBackupFlagName) +
           (backup_running ? "1" : "0") + "\n";
}

std::size_t backup_flag_offset(std::int64_t pid) {
    return std::to_string(pid).size() + 1 + kBackupFlagName.size();
}

std::optional<InstanceRecord> parse_instance_record(std::string_view text) {
    InstanceRecord record;
    const char* end = text.data() + text.size();
    const auto [next, error] = std::from_chars(text.data(), end, record.pid);
    if (error != std::errc() || next == text.data() || (next != end && *next != '\n') ||
        record.pid <= 1) {
        return std::nullopt;
    }
    const std::string_view rest = text.substr(static_cast<std::size_t>(next - text.data()));
    record.backup_running = rest.starts_with("\n" + std::string(kBackupFlagName) + "1");
    return record;
}

int terminate_running_instance(const std::filesystem::path& runtime_folder,
                               std::chrono::milliseconds wait_for_exit) {
    return end_running_instance(runtime_folder, wait_for_exit).terminated;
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
        const TerminateOutcome outcome = end_running_instance(runtime_folder, patience);
        if (outcome.backup_running) {
            // Never in the middle of a backup: the caller shows it instead.
            claim.holder_backing_up = true;
            return terminated;
        }
        const int ended = outcome.terminated;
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
