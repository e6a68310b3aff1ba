#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <limits>
#include <optional>
#include <string>
#include <thread>

#include "platform/instance_record.h"
#include "platform/running_instance.h"
#include "platform/runtime_folder.h"

namespace kestrova::platform {
namespace {

// The holder's record in the lock file, if the file holds one.
std::optional<InstanceRecord> recorded_holder(const std::filesystem::path& runtime_folder) {
    const std::filesystem::path file = runtime_file(runtime_folder, kInstanceLockFileName);
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    std::array<char, 32> buffer{};
    const ssize_t count = ::read(fd, buffer.data(), buffer.size() - 1);
    ::close(fd);
    if (count <= 0) {
        return std::nullopt;
    }
    const auto record =
        parse_instance_record(std::string_view(buffer.data(), static_cast<std::size_t>(count)));
    if (!record || record->pid > std::numeric_limits<pid_t>::max()) {
        return std::nullopt;
    }
    return record;
}

// True when the record names `pid` and says that it runs a backup.
bool backing_up(const std::filesystem::path& runtime_folder, pid_t pid) {
    const auto record = recorded_holder(runtime_folder);
    return record && record->pid == pid && record->backup_running;
}

// The file name of a process's executable, as /proc tells it; a program
// replaced on disk while it runs is reported with " (deleted)" appended.
std::optional<std::string> executable_name(const std::string& proc_entry) {
    std::array<char, 4096> buffer{};
    const ssize_t count = ::readlink(proc_entry.c_str(), buffer.data(), buffer.size() - 1);
    if (count <= 0) {
        return std::nullopt;
    }
    std::string target(buffer.data(), static_cast<std::size_t>(count));
    constexpr std::string_view deleted = " (deleted)";
    if (target.ends_with(deleted)) {
        target.resize(target.size() - deleted.size());
    }
    return std::filesystem::path(target).filename().string();
}

int open_process_handle(pid_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    errno = ENOSYS;
    return -1;
#endif
}

bool send_kill(int pidfd, pid_t pid) {
#ifdef SYS_pidfd_send_signal
    if (pidfd >= 0) {
        return ::syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0) == 0;
    }
#endif
    return ::kill(pid, SIGKILL) == 0;
}

// True once the process has ended, false when it is still there after `wait`.
bool wait_until_gone(int pidfd, pid_t pid, std::chrono::milliseconds wait) {
    if (pidfd >= 0) {
        pollfd entry{pidfd, POLLIN, 0};
        int ready = -1;
        do {
            ready = ::poll(&entry, 1, static_cast<int>(wait.count()));
        } while (ready < 0 && errno == EINTR);
        return ready > 0;
    }
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (::kill(pid, 0) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

}  // namespace

TerminateOutcome end_running_instance(const std::filesystem::path& runtime_folder,
                                      std::chrono::milliseconds wait_for_exit) {
    const std::optional<InstanceRecord> record = recorded_holder(runtime_folder);
    if (!record || record->pid == ::getpid()) {
        return {};
    }
    const auto pid = static_cast<pid_t>(record->pid);
    if (record->backup_running) {
        return {0, true};
    }
    // A process handle pins the process: the checks below and the signal
    // then concern the same process even if the id is reused meanwhile.
    const int pidfd = open_process_handle(pid);
    if (pidfd < 0 && errno != ENOSYS) {
        return {};
    }
    const auto ours = executable_name("/proc/self/exe");
    const auto theirs = executable_name("/proc/" + std::to_string(pid) + "/exe");
    TerminateOutcome outcome;
    if (ours && theirs && *ours == *theirs) {
        // Counted only once it has ended: its lock is free then.
        if (backing_up(runtime_folder, pid)) {
            outcome.backup_running = true;
        } else if (send_kill(pidfd, pid) && wait_until_gone(pidfd, pid, wait_for_exit)) {
            outcome.terminated = 1;
        }
    }
    if (pidfd >= 0) {
        ::close(pidfd);
    }
    return outcome;
}

}  // namespace kestrova::platform
