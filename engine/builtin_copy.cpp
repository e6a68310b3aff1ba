#include "engine/builtin_copy.h"

#include <algorithm>
#include <cstddef>
#include <deque>
#include <system_error>
#include <utility>

#include "platform/file_system.h"

namespace kestrova {

namespace {

int percent_of(std::size_t done, std::size_t total) {
    return static_cast<int>(static_cast<double>(done) / static_cast<double>(total) * 100.0);
}

// One file of the request between the start of its copy and its report.
struct FileTurn {
    std::size_t index = 0;  // into the request's paths
    std::filesystem::path destination;
    engine::StartedCopy copy;
};

}  // namespace

std::vector<FailedFileEntry> run_builtin_copy(const BuiltinCopyRequest& request,
                                              const BackupRunOptions& options,
                                              spdlog::logger& logger) {
    logger.info("Using Builtin file copy (Google Drive compatible)...");

    std::vector<FailedFileEntry> failed;
    const std::vector<std::string>& paths = request.relative_paths;
    const std::size_t total = paths.size();
    std::size_t copied = 0;
    std::size_t skipped = 0;
    const bool debug_enabled = logger.should_log(spdlog::level::debug);

    engine::CopyOptions copy_options;
    copy_options.stall_timeout = std::chrono::duration<double>(options.copy_stall_timeout_seconds);
    copy_options.copy_primitive = options.copy_primitive;
    // A missing folder is made on the copy's own thread: making one can wait
    // on the disk, and the run must not.
    copy_options.create_parent_folders = true;

    // The next files are already being copied while the run waits for one:
    // a small file costs more in system calls and thread hand-overs than in
    // bytes, and the two cores can take two of them at once. Every file is
    // still reported in order. The debug log names each file as its copy
    // starts, so there the files go strictly one after the other.
    const std::size_t in_flight_limit =
        debug_enabled ? 1 : std::max<std::size_t>(options.copies_in_flight, 1);
    std::deque<FileTurn> in_flight;
    std::size_t next = 0;

    const auto start_next = [&] {
        FileTurn turn;
        turn.index = next++;
        const std::string& relative_path = paths[turn.index];
        if (debug_enabled) {
            logger.debug("Starting copy: {}", relative_path);
        }
        const std::filesystem::path relative = platform::path_from_text(relative_path);
        turn.destination = request.copy_folder / relative;
        turn.copy =
            engine::start_copy(request.source_folder / relative, turn.destination, copy_options);
        in_flight.push_back(std::move(turn));
    };

    while (next < total || !in_flight.empty()) {
        while (next < total && in_flight.size() < in_flight_limit) {
            start_next();
        }
        FileTurn turn = std::move(in_flight.front());
        in_flight.pop_front();
        const std::string& relative_path = paths[turn.index];

        if (request.file_progress) {
            copy_options.progress_callback = [&](std::uint64_t, std::uint64_t, int percent) {
                request.file_progress(relative_path, percent);
            };
        }
        const engine::CopyResult result = engine::watch_copy(turn.copy, copy_options);
        if (!result.folder_error.empty()) {
            logger.error("Failed to copy {}: {}", relative_path, result.folder_error);
            failed.push_back({relative_path, result.folder_error});
            ++skipped;
            continue;
        }
        if (!result.copied) {
            // A stall and a failed copy are one case for the user: the file
            // is retried at the next run.
            logger.warn("Skipped (stalled): {}", relative_path);
            failed.push_back({relative_path, "Copy stalled"});
            ++skipped;
            continue;
        }

        ++copied;
        if (request.on_copied) {
            request.on_copied(relative_path, turn.destination);
        }
        logger.info("PROGRESS:{}/{}:{}", copied, total, percent_of(copied, total));
    }

    if (skipped > 0) {
        logger.warn("Builtin copy completed: {}/{} files ({} skipped due to stall)", copied, total,
                    skipped);
    } else {
        logger.info("Builtin copy completed: {}/{} files", copied, total);
    }
    return failed;
}

}  // namespace kestrova
