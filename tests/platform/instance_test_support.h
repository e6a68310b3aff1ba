#pragma once

// Child processes for the single-instance tests. Every process here is
// started by the test itself, and only those are ever signalled.

#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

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

    // Starts another program, e.g. ("/bin/sleep", "600"), and returns once
    // the child runs it: a close-on-exec pipe reaches end-of-file at exec.
    static ChildProcess spawn(const char* program, const char* argument) {
        int started[2];
        if (::pipe2(started, O_CLOEXEC) != 0) {
            return ChildProcess(-1);
        }
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(started[0]);
            ::execl(program, program, argument, static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(started[1]);
        char byte = 0;
        [[maybe_unused]] const ssize_t n = ::read(started[0], &byte, 1);
        ::close(started[0]);
        return ChildProcess(pid);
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
    pid_t pid_;
};

}  // namespace kestrova::test
