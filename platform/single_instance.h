#pragma once

// One running Kestrova at a time. On Windows a named mutex marks the
// instance for the whole machine; on POSIX an flock on a lock file in the
// per-user runtime folder marks it for the current user, so another user
// can neither block nor replace this user's instance. The lock lasts as long
// as the process: the kernel drops it when the process ends, even after a
// crash, so no stale lock is ever left behind.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace kestrova::platform {

// The lock file in the runtime folder; it holds the holder's process id.
inline constexpr std::string_view kInstanceLockFileName = "kestrova_instance.lock";

// The Windows mutex name ("Global\Kestrova_SingleInstance_Mutex").
inline constexpr std::string_view kInstanceMutexName = "Global\\Kestrova_SingleInstance_Mutex";

// A held instance mark; releasing it (destruction) ends this process's claim.
class InstanceLock {
public:
    explicit InstanceLock(std::intptr_t native_handle) : native_handle_(native_handle) {}
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

private:
    std::intptr_t native_handle_;
};

enum class InstanceState {
    first,            // no other instance: this process now holds the mark
    another_running,  // another instance holds the mark
    unavailable,      // the mark could not be checked (see `error`)
};

struct InstanceClaim {
    InstanceState state = InstanceState::unavailable;
    // Held until the process ends. On Windows the mutex handle is kept even
    // when another instance made it first, as the mutex semantics demand.
    std::unique_ptr<InstanceLock> lock;
    std::string error;
};

// Tries once to become the running instance, without waiting.
InstanceClaim claim_single_instance(const std::filesystem::path& runtime_folder);

}  // namespace kestrova::platform
