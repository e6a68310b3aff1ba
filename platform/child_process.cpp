/*
 * Runs a tool to its end or its time limit and reports a failed start, a timeout or an exit in one
 * result.
 */
#include "platform/child_process.h"

namespace kestrova::platform {

CaptureResult run_capture(const std::string& program, const std::vector<std::string>& arguments,
                          std::chrono::milliseconds timeout) {
    CaptureResult result;
    auto child = ChildProcess::start(program, arguments, ChildOutput::capture, result.error);
    if (!child) {
        result.status = CaptureResult::Status::failed_to_start;
        return result;
    }
    result.exit_code = child->wait_for_exit(timeout);
    // Tests whether a code is present, not its value, so an exit code of 0 still counts as exited.
    if (!result.exit_code) {
        child->kill();
        result.status = CaptureResult::Status::timed_out;
    } else {
        result.status = CaptureResult::Status::exited;
    }
    // Read on both paths, so a timed-out tool still hands over what was collected.
    result.output = child->captured_output();
    return result;
}

}  // namespace kestrova::platform
