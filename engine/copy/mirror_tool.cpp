#include "engine/copy/mirror_tool.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>
#include <thread>

#include "engine/progress_markers.h"
#include "platform/child_process.h"
#include "platform/path_text.h"

namespace kestrova {
namespace {

using Clock = std::chrono::steady_clock;

// Counts matches that do not overlap, since the search resumes behind each one. `word` must not be
// empty, or the search would never move on.
std::size_t count_occurrences(std::string_view text, std::string_view word) {
    std::size_t count = 0;
    for (auto at = text.find(word); at != std::string_view::npos;
         at = text.find(word, at + word.size())) {
        ++count;
    }
    return count;
}

// The length of the valid UTF-8 sequence starting at `at`, or 0.
std::size_t utf8_sequence_length(const std::string& bytes, std::size_t at) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    std::size_t length = 0;
    // These bounds apply to the second byte only; later bytes may use the full range 0x80 to 0xBF.
    // The narrower bounds below rule out overlong forms (after 0xE0 and 0xF0), surrogates (after
    // 0xED) and code points above U+10FFFF (after 0xF4).
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead < 0x80) {
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // A sequence cut off at the end of the text counts as invalid, which also keeps the loop below
    // inside the string.
    if (at + length > bytes.size()) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(bytes[at + i]);
        if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF)) {
            return 0;
        }
    }
    return length;
}

std::string drop_invalid_utf8(const std::string& bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t length = utf8_sequence_length(bytes, at);
        if (length == 0) {
            // Only one byte is skipped, because a valid sequence may start at the very next one.
            // The bytes E2 41 therefore still yield "A".
            ++at;
            continue;
        }
        text.append(bytes, at, length);
        at += length;
    }
    return text;
}

bool read_whole_file(const std::filesystem::path& file, std::string& bytes) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Below 100 while the tool runs, whatever it has counted: the line of its
// end says 100.
int progress_percent(std::size_t count, std::size_t total) {
    if (total == 0) {
        return 99;
    }
    return std::min(99, progress::percent_of(std::min(count, total), total));
}

}  // namespace

std::vector<std::string> get_robocopy_command(const std::filesystem::path& source,
                                              const std::filesystem::path& destination,
                                              const std::filesystem::path& log_file,
                                              const std::vector<std::string>& patterns) {
    std::vector<std::string> command = {kMirrorToolProgram,
                                        platform::path_to_utf8(source),
                                        platform::path_to_utf8(destination),
                                        "/E",
                                        "/COPY:DAT",
                                        "/DCOPY:DAT",
                                        "/R:3",
                                        "/W:5",
                                        "/NP",
                                        "/LOG:" + platform::path_to_utf8(log_file),
                                        "/TEE"};
    for (const auto& pattern : patterns) {
        if (pattern.find_first_of("/\\") != std::string::npos) {
            std::string folder = pattern;
            std::erase(folder, '*');
            command.push_back("/XD");
            command.push_back(std::move(folder));
        } else {
            command.push_back("/XF");
            command.push_back(pattern);
        }
    }
    return command;
}

std::filesystem::path mirror_tool_log_file(const std::filesystem::path& backup_root,
                                           const std::string& run_date) {
    return backup_root / ("robocopy_" + run_date + ".log");
}

std::size_t count_mirror_log_entries(const std::string& log_bytes) {
    const std::string text = drop_invalid_utf8(log_bytes);
    return count_occurrences(text, "New File") + count_occurrences(text, "Newer") +
           count_occurrences(text, "Older");
}

MirrorToolOutcome run_mirror_tool(const MirrorToolRequest& request, spdlog::logger& logger,
                                  const MirrorToolLimits& limits) {
    logger.info("DEBUG: Entering robocopy try block");
    const auto log_file = mirror_tool_log_file(request.backup_root, request.run_date);
    auto command = get_robocopy_command(request.source_folder, request.source_copy_folder, log_file,
                                        request.patterns);
    const std::string program = command.front();
    command.erase(command.begin());

    std::string error;
    // The console output plays no part: it goes to the null device, so the
    // tool can never wait on a full pipe.
    auto tool =
        platform::ChildProcess::start(program, command, platform::ChildOutput::discard, error);
    if (!tool) {
        logger.warn("Robocopy error: {}, using Builtin fallback", error);
        return MirrorToolOutcome::not_completed;
    }

    const std::size_t total = request.files_to_copy;
    std::size_t last_count = 0;
    auto progress_start = Clock::now();
    while (tool->running()) {
        std::this_thread::sleep_for(limits.poll_interval);
        if (request.cancel.requested()) {
            // The tool writes its copies in place: the run sorts the whole
            // ones from the one it was writing.
            logger.warn("Robocopy stopped: the backup was cancelled");
            tool->kill();
            return MirrorToolOutcome::cancelled;
        }
        std::error_code ignored;
        if (std::filesystem::exists(log_file, ignored)) {
            // A read that fails midway is repeated at the next poll.
            std::string bytes;
            if (read_whole_file(log_file, bytes)) {
                const std::size_t count = count_mirror_log_entries(bytes);
                if (count > last_count) {
                    last_count = count;
                    progress_start = Clock::now();
                    logger.info("{}{}/{}:{}", progress::kCopyMarker, count, total,
                                progress_percent(count, total));
                }
            }
        }
        const std::chrono::duration<double> quiet = Clock::now() - progress_start;
        if (quiet > limits.stall_limit) {
            logger.warn(
                "Robocopy stalled (no progress for {}s), killing process and using Builtin "
                "fallback",
                static_cast<long long>(quiet.count()));
            tool->kill();
            return MirrorToolOutcome::not_completed;
        }
    }

    const auto code = tool->wait_for_exit(limits.exit_code_limit);
    if (!code) {
        logger.warn("Robocopy process timeout, using Builtin fallback");
        tool->kill();
        return MirrorToolOutcome::not_completed;
    }
    if (*code >= 8) {
        logger.warn("Robocopy failed with code {}, using Builtin fallback", *code);
        return MirrorToolOutcome::not_completed;
    }
    logger.info("{}{}/{}:100", progress::kCopyMarker, total, total);
    logger.info("Robocopy completed (exit code: {})", *code);
    return MirrorToolOutcome::completed;
}

}  // namespace kestrova
