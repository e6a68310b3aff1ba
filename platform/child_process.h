#pragma once

// Child processes for the command-line tools the backup run calls (the
// mirror tool, the drive-encryption tool). A program is started by name,
// looked up on PATH, with its arguments passed exactly as given: never
// through a shell. No console window opens on Windows.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrova::platform {

// What becomes of the child's standard output. Standard input and standard
// error always go to the null device, so the child can never wait on us.
enum class ChildOutput {
    discard,  // the null device
    capture,  // a pipe drained by us at all times; the text is kept
};

class ChildProcess {
public:
    // Starts `program` (looked up on PATH unless it names a path) with
    // `arguments`, which do not include the program's own name. Returns
    // nothing and fills `error` with the operating system's text when the
    // program cannot be started (for example because it does not exist).
    static std::unique_ptr<ChildProcess> start(const std::string& program,
                                               const std::vector<std::string>& arguments,
                                               ChildOutput output, std::string& error);

    // A child still running when its handle goes is killed and reaped.
    virtual ~ChildProcess() = default;

    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // True while the child has not ended.
    virtual bool running() = 0;

    // Waits at most `timeout` for the child to end and returns its exit code,
    // or nothing when it is still running. A child ended by a signal gives
    // 128 plus the signal number; on Windows a child that kill() ended gives
    // 137, as a SIGKILL would.
    virtual std::optional<int> wait_for_exit(std::chrono::milliseconds timeout) = 0;

    // Ends the child at once (and, on POSIX, the processes it started).
    // Killing a child that has already ended does nothing.
    virtual void kill() = 0;

    // The standard output collected so far (ChildOutput::capture only).
    virtual std::string captured_output() = 0;

protected:
    ChildProcess() = default;
};

// The answer of a short tool run by `run_capture`.
struct CaptureResult {
    enum class Status { exited, timed_out, failed_to_start };
    Status status = Status::failed_to_start;
    std::string output;            // standard output as far as it was read
    std::optional<int> exit_code;  // when the tool ended by itself
    std::string error;             // why it could not start
};

// Runs a short tool with its standard output captured and waits at most
// `timeout` for it to end; a tool that does not end in time is killed.
CaptureResult run_capture(const std::string& program, const std::vector<std::string>& arguments,
                          std::chrono::milliseconds timeout);

}  // namespace kestrova::platform
