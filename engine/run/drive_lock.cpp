#include "engine/run/drive_lock.h"

#include <algorithm>
#include <cctype>

#include "platform/drive_encryption.h"
#include "platform/path_text.h"

namespace kestrova {
namespace {

std::string lower_case(std::string_view text) {
    std::string lowered(text);
    // std::tolower is undefined for negative values other than EOF, so each character is passed as
    // an unsigned char.
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lowered;
}

// The result is a view into the argument, which must outlive it; text of whitespace alone gives an
// empty view.
std::string_view trim(std::string_view text) {
    constexpr std::string_view kSpace = " \t\r\n\v\f";
    const auto first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(kSpace);
    return text.substr(first, last - first + 1);
}

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

}  // namespace

std::string_view to_string(DriveLockState state) {
    switch (state) {
        case DriveLockState::locked:
            return "locked";
        case DriveLockState::error:
            return "error";
        case DriveLockState::unlocked:
            break;
    }
    return "unlocked";
}

std::string drive_of(const std::filesystem::path& path) {
    const std::string text = platform::path_to_utf8(path);
    return text.substr(0, text.find(':')) + ":";
}

DriveLockState parse_drive_lock_status(std::string_view tool_output,
                                       const std::function<bool()>& folder_listable) {
    const std::string output = lower_case(tool_output);
    if (!contains(output, "encryption method:") && !contains(output, "protection status:")) {
        // No status for the drive (no rights to ask, or another language).
        return DriveLockState::unlocked;
    }
    constexpr std::string_view kLockStatus = "lock status:";
    if (const auto at = output.find(kLockStatus); at != std::string::npos) {
        const auto value_start = at + kLockStatus.size();
        const auto line_end = output.find('\n', value_start);
        // The view is cut from output itself: output.substr would make a temporary string and
        // leave value dangling. A last line without a newline is read to the end.
        const std::string_view value = std::string_view(output).substr(
            value_start,
            line_end == std::string::npos ? std::string::npos : line_end - value_start);
        // Compared whole rather than searched, since "unlocked" contains "locked". Trimming also
        // drops the carriage return of a Windows line end.
        if (trim(value) == "locked") {
            return DriveLockState::locked;
        }
    }
    // Also reached when the lock status reads "unlocked", so a fully encrypted drive still needs a
    // folder that can be listed.
    if (contains(output, "conversion status:") &&
        (contains(output, "fully encrypted") || contains(output, "used space only encrypted"))) {
        return folder_listable() ? DriveLockState::unlocked : DriveLockState::locked;
    }
    return DriveLockState::unlocked;
}

bool folder_is_listable(const std::filesystem::path& folder) {
    std::error_code error;
    // The error_code overload reports a failure in error instead of throwing. An empty folder
    // counts as listable, a missing one does not.
    std::filesystem::directory_iterator listing(folder, error);
    return !error;
}

DriveLockCheckOptions::DriveLockCheckOptions()
    : query_tool(platform::drive_encryption_tool_exists()), runner(&platform::run_capture) {}

DriveLockState check_bitlocker_status(const std::filesystem::path& path, spdlog::logger& logger,
                                      const DriveLockCheckOptions& options) {
    if (!options.query_tool) {
        return DriveLockState::unlocked;
    }
    const std::string drive = drive_of(path);
    // Callers may have emptied the runner, and calling an empty std::function throws.
    const ToolRunner runner = options.runner ? options.runner : ToolRunner(&platform::run_capture);
    const auto answer = runner("manage-bde", {"-status", drive}, options.timeout);
    switch (answer.status) {
        case platform::CaptureResult::Status::timed_out:
            logger.warn("BitLocker status check timed out");
            return DriveLockState::error;
        case platform::CaptureResult::Status::failed_to_start:
            logger.debug("Could not check BitLocker status: {}", answer.error);
            return DriveLockState::unlocked;
        case platform::CaptureResult::Status::exited:
            break;
    }
    return parse_drive_lock_status(answer.output, [&] { return folder_is_listable(path); });
}

std::vector<std::string> drive_lock_refusal_lines(std::string_view drive) {
    const std::string name(drive);
    return {
        "Backup drive " + name + " is BitLocker-encrypted and locked",
        "Please unlock the drive or enable auto-unlock:",
        "  1. Unlock the drive manually, OR",
        "  2. Run as Administrator: manage-bde -autounlock -enable " + name,
    };
}

}  // namespace kestrova
