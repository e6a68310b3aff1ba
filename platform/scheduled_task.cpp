#include "platform/scheduled_task.h"

#include <chrono>

namespace kestrova::platform {
namespace {

constexpr std::chrono::seconds kToolLimit{30};

}  // namespace

SchedulerTool system_scheduler_tool() {
    return [](const std::string& program, const std::vector<std::string>& arguments) {
        return run_capture(program, arguments, kToolLimit);
    };
}

std::optional<std::string> tool_failure(const std::string& command, const CaptureResult& result) {
    switch (result.status) {
        case CaptureResult::Status::failed_to_start:
            return command + " could not be started: " + result.error;
        case CaptureResult::Status::timed_out:
            return command + " did not answer in time";
        case CaptureResult::Status::exited:
            break;
    }
    if (result.exit_code == 0) {
        return std::nullopt;
    }
    return command + " failed with exit code " + std::to_string(result.exit_code.value_or(-1));
}

std::filesystem::path command_line_tool_beside(const std::filesystem::path& executable) {
    return executable.parent_path() /
           (std::filesystem::path("kestrova-cli").native() + executable.extension().native());
}

}  // namespace kestrova::platform
