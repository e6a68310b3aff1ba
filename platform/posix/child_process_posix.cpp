/*
 * Starts a program in its own process group with posix_spawnp and watches it by polling waitpid.
 * `start` sets up the pipe, the redirections and the signal state, then hands the process id and
 * the pipe's read end to a `PosixChildProcess`. Waiting, killing and asking whether it runs all go
 * through `poll_exit`, which collects the exit status once and remembers it. Captured output takes
 * a separate path: an `OutputDrain` thread calls `read_some` and closes the descriptor when it is
 * done.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/child_process.h"
#include "platform/output_drain.h"

extern char** environ;

namespace kestrova::platform {
namespace {

using Clock = std::chrono::steady_clock;

// Closes a descriptor once.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    int get() const { return fd_; }
    // Gives up ownership without closing: the caller must close the descriptor from now on.
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

// The spawn attributes and file actions, destroyed on every path.
struct SpawnSetup {
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t actions;
    SpawnSetup() {
        posix_spawnattr_init(&attributes);
        posix_spawn_file_actions_init(&actions);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

class PosixChildProcess final : public ChildProcess {
public:
    // Takes over `output_fd`, which the drain's thread closes when it stops reading. With -1
    // (output not captured) there is no drain and `captured_output` stays empty.
    PosixChildProcess(pid_t pid, int output_fd) : pid_(pid) {
        if (output_fd >= 0) {
            drain_.emplace(
                [output_fd](char* buffer, std::size_t size) {
                    return read_some(output_fd, buffer, size);
                },
                [output_fd] { ::close(output_fd); });
        }
    }

    // The kill comes first: it ends the writers, so the drain is not stopped under a child that is
    // still writing.
    ~PosixChildProcess() override {
        if (!reaped_) {
            kill();
        }
        stop_drain(std::chrono::milliseconds(0));
    }

    bool running() override { return !poll_exit().has_value(); }

    // Polls with pauses of 1, 2, 4, 8, 16 and then 20 ms, so a short run is noticed quickly and a
    // long one costs little. The last pause is cut to the time left. A timeout of 0 checks once;
    // on a timeout the child keeps running and the caller may wait again.
    std::optional<int> wait_for_exit(std::chrono::milliseconds timeout) override {
        const auto deadline = Clock::now() + timeout;
        auto pause = std::chrono::milliseconds(1);
        while (true) {
            if (auto code = poll_exit()) {
                // Let the drain read what the child wrote before it ended.
                stop_drain(std::chrono::milliseconds(200));
                return code;
            }
            const auto now = Clock::now();
            if (now >= deadline) {
                return std::nullopt;
            }
            std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
            pause = std::min(pause * 2, std::chrono::milliseconds(20));
        }
    }

    void kill() override {
        // Once waitpid has collected the child, the system may give its id to another process, so
        // no signal may be sent after that.
        if (reaped_ || poll_exit().has_value()) {
            return;
        }
        // The child leads its own process group: end the tools it started
        // along with it, so none keeps our pipe or the log file open.
        ::kill(-pid_, SIGKILL);
        ::kill(pid_, SIGKILL);
        // A process stuck in the kernel (a hung network drive) may take a
        // moment to go; do not wait on it for ever.
        const auto deadline = Clock::now() + std::chrono::seconds(2);
        // Polling also reaps the killed child, which would otherwise stay behind as a zombie.
        while (!poll_exit().has_value() && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    std::string captured_output() override { return drain_ ? drain_->output() : std::string(); }

private:
    // Answers nothing while the child runs, then the same code on each call. The result must be
    // kept, because a second waitpid on a collected child fails. A normal exit gives its own code;
    // an end by a signal gives 128 plus its number, as shells do: SIGKILL (9) becomes 137.
    std::optional<int> poll_exit() {
        if (reaped_) {
            return exit_code_;
        }
        int status = 0;
        pid_t result = 0;
        do {
            result = ::waitpid(pid_, &status, WNOHANG);
        } while (result < 0 && errno == EINTR);
        if (result == 0) {
            return std::nullopt;
        }
        reaped_ = true;
        // With waitpid failing there is nothing left to wait for: it counts as ended, with -1, so
        // that waiting loops finish.
        if (result < 0) {
            exit_code_ = -1;
        } else if (WIFEXITED(status)) {
            exit_code_ = WEXITSTATUS(status);
        } else if (WIFSIGNALED(status)) {
            exit_code_ = 128 + WTERMSIG(status);
        } else {
            exit_code_ = -1;
        }
        return exit_code_;
    }

    // What the pipe holds within 50 ms: poll, then one read.
    static std::optional<std::size_t> read_some(int fd, char* buffer, std::size_t size) {
        pollfd entry{fd, POLLIN, 0};
        const int ready = ::poll(&entry, 1, 50);
        if (ready < 0) {
            return errno == EINTR ? std::optional<std::size_t>(0) : std::nullopt;
        }
        // 0 keeps the drain's loop going and lets it look at its stop flag; only an empty optional
        // ends the loop.
        if (ready == 0) {
            return 0;
        }
        const ssize_t got = ::read(fd, buffer, size);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
            return 0;
        }
        // A read of 0 bytes means that every write end is closed, including those inherited by the
        // child's own children.
        if (got <= 0) {
            return std::nullopt;
        }
        return static_cast<std::size_t>(got);
    }

    void stop_drain(std::chrono::milliseconds grace) {
        if (drain_) {
            drain_->stop(grace);
        }
    }

    pid_t pid_;
    bool reaped_ = false;
    int exit_code_ = -1;

    std::optional<OutputDrain> drain_;
};

}  // namespace

std::unique_ptr<ChildProcess> ChildProcess::start(const std::string& program,
                                                  const std::vector<std::string>& arguments,
                                                  ChildOutput output, std::string& error) {
    error.clear();
    int pipe_fds[2] = {-1, -1};
    // Close-on-exec keeps both pipe ends out of the started programs. The copy that dup2 makes as
    // standard output does not carry the flag, so the child keeps just that one.
    if (output == ChildOutput::capture && ::pipe2(pipe_fds, O_CLOEXEC) != 0) {
        error = std::strerror(errno);
        return nullptr;
    }
    UniqueFd read_end(pipe_fds[0]);
    UniqueFd write_end(pipe_fds[1]);

    SpawnSetup setup;
    posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (output == ChildOutput::capture) {
        posix_spawn_file_actions_adddup2(&setup.actions, write_end.get(), STDOUT_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&setup.actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addopen(&setup.actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    // A process group of its own (so a kill reaches the tools it starts),
    // no blocked signals and default handling of the usual ones.
    sigset_t no_signals;
    sigemptyset(&no_signals);
    sigset_t default_signals;
    sigemptyset(&default_signals);
    for (int signal_number : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD}) {
        sigaddset(&default_signals, signal_number);
    }
    posix_spawnattr_setflags(
        &setup.attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup(&setup.attributes, 0);
    posix_spawnattr_setsigmask(&setup.attributes, &no_signals);
    posix_spawnattr_setsigdefault(&setup.attributes, &default_signals);

    std::vector<char*> argv;
    // Two more than the arguments: the program's name in front and the closing null. The pointers
    // borrow from `program` and `arguments`, which outlive the spawn call.
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);

    pid_t pid = 0;
    const int result = ::posix_spawnp(&pid, program.c_str(), &setup.actions, &setup.attributes,
                                      argv.data(), environ);
    // posix_spawnp returns the error number itself, so errno is not consulted here.
    if (result != 0) {
        error = std::strerror(result);
        return nullptr;
    }
    // Our own write end has to go: while it is open, the reader would never see the end of the
    // output.
    write_end.reset();
    return std::make_unique<PosixChildProcess>(pid, read_end.release());
}

}  // namespace kestrova::platform
