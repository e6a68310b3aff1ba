#pragma once

// Child processes for the single-instance tests. Every process here is
// started by the test itself, and only those are ever signalled.

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>

namespace kestrova::test {

class ChildProcess {
public:
    // Forks; the child runs `body`, reports readiness through a pipe and
    // then waits to be killed.
    static ChildProcess fork_and_hold(const std::function<void()>& body) {
        int ready[2];
        if (::pipe(ready) != 0) {
            return ChildProcess(-1);
        }
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(ready[0]);
            body();
            const char byte = 'r';
            [[maybe_unused]] const ssize_t n = ::write(ready[1], &byte, 1);
            for (;;) {
                ::pause();
            }
        }
        ::close(ready[1]);
        char byte = 0;
        [[maybe_unused]] const ssize_t n = ::read(ready[0], &byte, 1);
        ::close(ready[0]);
        return ChildProcess(pid);
    }

    // Forks; the child runs `body` and then waits to be killed. Returns at
    // once, so that several children can run their bodies side by side.
    static ChildProcess fork_and_run(const std::function<void()>& body) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            body();
            for (;;) {
                ::pause();
            }
        }
        return ChildProcess(pid);
    }

    // Starts another program, e.g. ("/bin/sleep", "600"), and returns once
    // the child runs it: a close-on-exec pipe reaches end-of-file at exec.
    static ChildProcess spawn(const char* program, const char* argument) {
        return spawn_with(program, argument, [] {});
    }

    // Like spawn, but the program holds an exclusive flock on `lock_file`
    // that records its process id, as an instance of another program would.
    static ChildProcess spawn_holding_lock(const std::filesystem::path& lock_file,
                                           const char* program, const char* argument) {
        return spawn_with(program, argument, [&] {
            // Not close-on-exec: the program inherits the lock.
            const int fd = ::open(lock_file.c_str(), O_RDWR | O_CREAT, 0600);
            if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::ftruncate(fd, 0) != 0) {
                ::_exit(126);
            }
            const std::string pid = std::to_string(::getpid()) + "\n";
            [[maybe_unused]] const ssize_t n = ::write(fd, pid.data(), pid.size());
        });
    }

    ChildProcess(ChildProcess&& other) noexcept : pid_(other.pid_) { other.pid_ = -1; }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ChildProcess& operator=(ChildProcess&&) = delete;
    ~ChildProcess() { stop(); }

    pid_t pid() const { return pid_; }

    bool alive() {
        if (pid_ <= 0) {
            return false;
        }
        if (::waitpid(pid_, nullptr, WNOHANG) == 0) {
            return true;
        }
        pid_ = -1;  // reaped: never signal a number that may be reused
        return false;
    }

    // Waits for the child to end; true when a SIGKILL ended it.
    bool wait_killed() {
        int status = 0;
        const pid_t done = ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return done > 0 && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }

    void stop() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

private:
    explicit ChildProcess(pid_t pid) : pid_(pid) {}

    static ChildProcess spawn_with(const char* program, const char* argument,
                                   const std::function<void()>& before_exec) {
        int started[2];
        if (::pipe2(started, O_CLOEXEC) != 0) {
            return ChildProcess(-1);
        }
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(started[0]);
            before_exec();
            ::execl(program, program, argument, static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(started[1]);
        char byte = 0;
        [[maybe_unused]] const ssize_t n = ::read(started[0], &byte, 1);
        ::close(started[0]);
        return ChildProcess(pid);
    }

    pid_t pid_;
};

// Lets forked children start a step at the same moment: each waits until
// the parent opens the gate.
class StartGate {
public:
    StartGate() {
        if (::pipe(fds_) != 0) {
            fds_[0] = fds_[1] = -1;
        }
    }
    ~StartGate() {
        for (const int fd : fds_) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }
    StartGate(const StartGate&) = delete;
    StartGate& operator=(const StartGate&) = delete;

    // In a child: returns once the parent has opened the gate (the pipe
    // reaches end-of-file when the last writer, the parent, closes it).
    void wait() {
        ::close(fds_[1]);
        char byte = 0;
        for (;;) {
            const ssize_t n = ::read(fds_[0], &byte, 1);
            if (n == 0 || (n < 0 && errno != EINTR)) {
                return;
            }
        }
    }

    // In the parent.
    void open() {
        ::close(fds_[1]);
        fds_[1] = -1;
    }

private:
    int fds_[2];
};

}  // namespace kestrova::test
