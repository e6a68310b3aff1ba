#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/instance_record.h"
#include "platform/runtime_folder.h"
#include "platform/single_instance.h"

namespace kestrova::platform {
namespace {

// Records the holder's process id, so that a plain second launch can find
// the instance it replaces.
void record_holder(int fd) {
    const std::string text = instance_record_text(::getpid(), false);
    if (::ftruncate(fd, 0) == 0) {
        [[maybe_unused]] const ssize_t written = ::pwrite(fd, text.data(), text.size(), 0);
    }
}

}  // namespace

InstanceLock::~InstanceLock() {
    if (native_handle_ >= 0) {
        ::close(static_cast<int>(native_handle_));
    }
}

std::optional<std::string> InstanceLock::record_backup_running(bool running) {
    // One byte written in place: the file is the lock itself, so it cannot
    // be replaced, and a reader sees either state whole.
    const char flag = running ? '1' : '0';
    const auto offset = static_cast<off_t>(backup_flag_offset(::getpid()));
    if (::pwrite(static_cast<int>(native_handle_), &flag, 1, offset) != 1) {
        return std::string("cannot record the running backup: ") + std::strerror(errno);
    }
    return std::nullopt;
}

InstanceClaim claim_single_instance(const std::filesystem::path& runtime_folder) {
    const std::filesystem::path file = runtime_file(runtime_folder, kInstanceLockFileName);
    // Close-on-exec: a child process (a comparison tool, the mirror tool)
    // must not inherit the lock and keep it after this instance ends.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return {InstanceState::unavailable, nullptr,
                "cannot open the instance lock " + file.string() + ": " + std::strerror(errno)};
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) {
            return {InstanceState::another_running, nullptr, {}};
        }
        return {InstanceState::unavailable, nullptr,
                "cannot lock " + file.string() + ": " + std::strerror(error)};
    }
    record_holder(fd);
    return {InstanceState::first, std::make_unique<InstanceLock>(fd, runtime_folder), {}};
}

}  // namespace kestrova::platform
