#pragma once

// The drive-lock check of the backup root: a run refuses to start on a
// drive that is BitLocker-encrypted and locked. The drive-encryption tool
// exists on Windows only; elsewhere the check answers "unlocked" without
// running anything.

#include <spdlog/logger.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/child_process.h"

namespace kestrova {

enum class DriveLockState { unlocked, locked, error };

// "unlocked", "locked" or "error".
std::string_view to_string(DriveLockState state);

// The drive of `path`: its text up to the first ":", followed by ":"
// ("E:\Backups" gives "E:").
std::string drive_of(const std::filesystem::path& path);

// Reads the drive-encryption tool's status output (any letter case). Only
// an English status that says the drive is locked, or a fully encrypted
// drive whose folder cannot be listed (`folder_listable` answers false),
// gives "locked"; everything else gives "unlocked".
DriveLockState parse_drive_lock_status(std::string_view tool_output,
                                       const std::function<bool()>& folder_listable);

// True when the folder can be listed.
bool folder_is_listable(const std::filesystem::path& folder);

// Runs a short tool and captures its output (platform::run_capture).
using ToolRunner = std::function<platform::CaptureResult(const std::string& program,
                                                         const std::vector<std::string>& arguments,
                                                         std::chrono::milliseconds timeout)>;

struct DriveLockCheckOptions {
    // Whether the drive-encryption tool is asked at all: on Windows only.
    bool query_tool;
    ToolRunner runner;  // empty: platform::run_capture
    std::chrono::milliseconds timeout{5000};

    DriveLockCheckOptions();
};

// The check of the drive that holds `path`. A tool that does not answer in
// time gives "error" (and the warning "BitLocker status check timed out");
// one that cannot be started gives "unlocked".
DriveLockState check_bitlocker_status(const std::filesystem::path& path, spdlog::logger& logger,
                                      const DriveLockCheckOptions& options = {});

// The four error lines a run logs, in order, when it refuses a locked drive.
std::vector<std::string> drive_lock_refusal_lines(std::string_view drive);

}  // namespace kestrova
