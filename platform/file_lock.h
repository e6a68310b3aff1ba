#pragma once

// An advisory, exclusive lock on a file, taken without waiting. Cooperating
// processes that take the same lock file exclude each other; the operating
// system drops the lock when its holder ends, however it ends, so a crashed
// holder never leaves a stale lock behind. (On Windows, LockFileEx also keeps
// other handles from reading or writing the lock file's bytes; nobody needs
// them.)

#include <cstdint>
#include <filesystem>
#include <string>

namespace kestrova::platform {

class FileLock {
public:
    enum class Status {
        acquired,  // this object now holds the lock
        busy,      // another holder has it
        failed,    // the lock file could not be opened or locked; see error()
    };

    FileLock() = default;
    ~FileLock();
    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Opens `file` (creating it when missing) and tries once to lock it. A
    // lock already held by this object is released first. Two FileLock
    // objects conflict even inside one process.
    Status try_lock(const std::filesystem::path& file);

    // Releases the lock; the lock file stays where it is.
    void unlock();

    bool is_locked() const { return handle_ != kNoHandle; }

    // The operating system's text for the last `failed` answer.
    const std::string& error() const { return error_; }

private:
    // A descriptor here, a HANDLE on Windows.
    static constexpr std::intptr_t kNoHandle = -1;
    std::intptr_t handle_ = kNoHandle;
    std::string error_;
};

}  // namespace kestrova::platform
