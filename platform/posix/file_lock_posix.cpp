#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/file_lock.h"

namespace kestrova::platform {

FileLock::Status FileLock::try_lock(const std::filesystem::path& file) {
    unlock();
    error_.clear();
    // Close-on-exec: a child process (the mirror tool, say) must not keep the
    // lock alive after this process has let it go. No O_NOFOLLOW: a backup
    // root on a linked folder is common, and the lock file is only locked,
    // never written.
    int handle = -1;
    do {
        handle = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    } while (handle < 0 && errno == EINTR);
    if (handle < 0) {
        error_ = std::strerror(errno);
        return Status::failed;
    }
    int result = -1;
    do {
        result = ::flock(handle, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        const int code = errno;
        ::close(handle);
        if (code == EWOULDBLOCK) {
            return Status::busy;
        }
        error_ = std::strerror(code);
        return Status::failed;
    }
    handle_ = handle;
    return Status::acquired;
}

void FileLock::unlock() {
    if (handle_ != kNoHandle) {
        // Closing the only descriptor of this open file releases the lock.
        ::close(static_cast<int>(handle_));
        handle_ = kNoHandle;
    }
}

}  // namespace kestrova::platform
