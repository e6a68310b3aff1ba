#pragma once

// The mirror-tool step of the copy phase: the whole copy is handed to the
// external tool "robocopy", whose log is watched for progress and for
// stalls. When the tool is absent, stalls, or fails, the step answers "not
// completed" and the run's built-in copy does the work.

#include <spdlog/logger.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/cancel_flag.h"

namespace kestrova {

inline constexpr const char* kMirrorToolProgram = "robocopy";

// The tool's full argument list, its own name first: source, destination,
// the fixed switches, "/LOG:" with the log file, "/TEE", then one pair per
// exclusion pattern ("/XD" with the asterisks removed for a pattern holding
// a slash or backslash, "/XF" with the pattern unchanged otherwise).
std::vector<std::string> get_robocopy_command(const std::filesystem::path& source,
                                              const std::filesystem::path& destination,
                                              const std::filesystem::path& log_file,
                                              const std::vector<std::string>& patterns);

struct MirrorToolRequest {
    std::filesystem::path source_folder;
    std::filesystem::path source_copy_folder;
    std::filesystem::path backup_root;
    std::string run_date;               // YYYY-MM-DD, names the tool's log
    std::vector<std::string> patterns;  // the engine's exclusion patterns
    std::size_t files_to_copy = 0;      // new plus modified files
    // Looked at every poll: a raised flag ends the tool (`cancelled`).
    CancelFlag cancel{};
};

// The product's limits; tests pass shorter ones.
struct MirrorToolLimits {
    std::chrono::milliseconds poll_interval{500};
    std::chrono::duration<double> stall_limit{30.0};
    std::chrono::milliseconds exit_code_limit{5000};
};

enum class MirrorToolOutcome { completed, not_completed, cancelled };

// The log file of the day: backup root / "robocopy_{date}.log".
std::filesystem::path mirror_tool_log_file(const std::filesystem::path& backup_root,
                                           const std::string& run_date);

// Counts the copied-file entries in the tool's log text: every occurrence of
// "New File", "Newer" and "Older", wherever it stands. Bytes that are not
// UTF-8 are skipped first.
std::size_t count_mirror_log_entries(const std::string& log_bytes);

// Runs the step and logs its messages and progress lines on `logger`.
MirrorToolOutcome run_mirror_tool(const MirrorToolRequest& request, spdlog::logger& logger,
                                  const MirrorToolLimits& limits = {});

}  // namespace kestrova
