#pragma once

// One running Kestrova at a time for each user. On POSIX an flock on a lock
// file in the per-user runtime folder marks the instance; on Windows a
// named mutex whose name carries the user and the runtime folder, owned by
// the user and open to nobody else. Either way another user can neither
// block nor replace this user's instance. The mark lasts as long as the
// process: the system drops it when the process ends, even after a crash,
// so no stale mark is ever left behind.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kestrova::platform {

// The lock file in the runtime folder; it holds the holder's record: its
// process id and whether it runs a backup (platform/instance_record.h). On
// Windows it is that record only, beside the mutex.
inline constexpr std::string_view kInstanceLockFileName = "kestrova_instance.lock";

// The start of the Windows mutex's name ("Global\Kestrova_SingleInstance_Mutex");
// the user's identity and the runtime folder follow.
inline constexpr std::string_view kInstanceMutexName = "Global\\Kestrova_SingleInstance_Mutex";

// A held instance mark; releasing it (destruction) ends this process's claim.
class InstanceLock {
public:
    InstanceLock(std::intptr_t native_handle, std::filesystem::path runtime_folder)
        : native_handle_(native_handle), runtime_folder_(std::move(runtime_folder)) {}
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Records whether this instance runs a backup, so that a plain second
    // launch shows it instead of replacing it. A reader sees the old record
    // or the new one whole, never a part. Nothing on success, else why not.
    std::optional<std::string> record_backup_running(bool running);

private:
    std::intptr_t native_handle_;
    std::filesystem::path runtime_folder_;
};

enum class InstanceState {
    first,            // no other instance: this process now holds the mark
    another_running,  // another instance holds the mark
    unavailable,      // the mark could not be checked (see `error`)
};

struct InstanceClaim {
    InstanceState state = InstanceState::unavailable;
    // Held until the process ends; set only for `first`. A launch that
    // finds another instance lets go of the mark at once, so that once the
    // holder has ended its replacement can claim the mark afresh.
    std::unique_ptr<InstanceLock> lock;
    std::string error;
    // With `another_running` after a replacement: the holder runs a backup
    // and was left alone.
    bool holder_backing_up = false;
};

// Tries once to become the running instance, without waiting.
InstanceClaim claim_single_instance(const std::filesystem::path& runtime_folder);

}  // namespace kestrova::platform
