#include "engine/copy/builtin_copy.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <system_error>
#include <utility>

#include "engine/copy/copy_crew.h"
#include "engine/progress_markers.h"
#include "platform/path_text.h"

namespace kestrova {

namespace {

// How long a cancelled copy waits for the copies under way to stop and
// remove their temporary files; they look at the flag between chunks.
constexpr std::chrono::milliseconds kCancelledCopiesWait{2000};

// The failed-file error of a copy that did not land: the stall text only for
// a real stall (the clean-up of stalled copies looks for it), else the
// system's reason, saying whether the source could not be read.
std::string failure_reason(const CopyResult& result) {
    if (result.stalled) {
        return std::string(kCopyStalledError);
    }
    if (result.error.empty()) {
        return "Cannot copy";
    }
    return (result.source_unreadable ? "Cannot read: " : "Cannot copy: ") + result.error;
}

}  // namespace

std::filesystem::path copy_destination(const BuiltinCopyRequest& request,
                                       const std::string& relative_path) {
    const auto override = request.copy_folder_overrides.find(relative_path);
    const std::filesystem::path& folder =
        override == request.copy_folder_overrides.end() ? request.copy_folder : override->second;
    return folder / platform::path_from_utf8(relative_path);
}

BuiltinCopyOutcome run_builtin_copy(const BuiltinCopyRequest& request,
                                    const BackupRunOptions& options, spdlog::logger& logger) {
    logger.info("Using Builtin file copy (Google Drive compatible)...");

    BuiltinCopyOutcome outcome;
    std::vector<FailedFileEntry>& failed = outcome.failed;
    const std::vector<std::string>& paths = request.relative_paths;
    const std::size_t total = paths.size();
    std::size_t copied = 0;
    std::size_t skipped = 0;
    const bool debug_enabled = logger.should_log(spdlog::level::debug);

    CopyOptions copy_options;
    copy_options.stall_timeout = std::chrono::duration<double>(options.copy_stall_timeout_seconds);
    copy_options.copy_primitive = options.copy_primitive;
    copy_options.cancel = options.cancel;
    // A missing folder is made on the copy's own thread: making one can wait
    // on the disk, and the run must not. Only below the copy folder: a drive
    // gone during the run fails the copies instead of filling the system disk.
    copy_options.create_folders_below =
        request.folders_made_below.empty() ? request.copy_folder : request.folders_made_below;

    // A report for each file, in the order of the request.
    const auto report = [&](const std::string& relative_path, const CopyResult& result) {
        if (result.cancelled) {
            outcome.cancelled = true;
            outcome.unfinished.push_back(relative_path);
            return;
        }
        if (!result.folder_error.empty()) {
            logger.error("Failed to copy {}: {}", relative_path, result.folder_error);
            failed.push_back({relative_path, result.folder_error});
            ++skipped;
            return;
        }
        if (!result.copied) {
            // A stalled or failed copy is retried at the next run. A failure
            // says why first, so that a full or failing backup drive is plain
            // to see, and its record keeps the reason.
            if (!result.stalled && !result.error.empty()) {
                logger.warn("Cannot copy {}: {}", relative_path, result.error);
            }
            logger.warn("Skipped (stalled): {}", relative_path);
            failed.push_back({relative_path, failure_reason(result)});
            ++skipped;
            return;
        }
        ++copied;
        if (request.on_copied) {
            request.on_copied(relative_path, copy_destination(request, relative_path));
        }
        logger.info("{}{}/{}:{}", progress::kCopyMarker, copied, total,
                    progress::percent_of(copied, total));
    };
    // The copy options for watching one file, with its progress callback.
    const auto watch_with_progress = [&](const std::string& relative_path) -> const CopyOptions& {
        if (request.file_progress) {
            copy_options.progress_callback = [&request, &relative_path](
                                                 std::uint64_t, std::uint64_t, int percent) {
                request.file_progress(relative_path, percent);
            };
        }
        return copy_options;
    };

    if (debug_enabled) {
        // The debug log names each file as its copy starts, so there the
        // files go strictly one after the other.
        for (const std::string& relative_path : paths) {
            if (options.cancel.requested()) {
                outcome.cancelled = true;
                break;
            }
            logger.debug("Starting copy: {}", relative_path);
            const std::filesystem::path relative = platform::path_from_utf8(relative_path);
            report(relative_path, copy_file_guarded(request.source_folder / relative,
                                                    copy_destination(request, relative_path),
                                                    watch_with_progress(relative_path)));
        }
    } else {
        // A small file costs more in system calls than in bytes, and the two
        // cores can take two of them at once: a few threads each take the
        // next file themselves while the run reports them in order.
        CopyCrew crew(request.source_folder, request.copy_folder, paths, copy_options,
                      options.copies_in_flight, request.copy_folder_overrides);
        for (std::size_t index = 0; index < paths.size(); ++index) {
            // After a cancel the copies already begun are still taken: each
            // has landed whole, or stops at once and removes its file.
            outcome.cancelled = outcome.cancelled || options.cancel.requested();
            if (outcome.cancelled && index >= crew.started()) {
                break;
            }
            report(paths[index], crew.take_next(watch_with_progress(paths[index])));
        }
        if (outcome.cancelled) {
            crew.stop();
            crew.wait_until_idle(kCancelledCopiesWait);
        }
    }

    if (outcome.cancelled) {
        logger.warn("Builtin copy cancelled: {}/{} files copied", copied, total);
        return outcome;
    }
    if (skipped > 0) {
        logger.warn("Builtin copy completed: {}/{} files ({} skipped due to stall)", copied, total,
                    skipped);
    } else {
        logger.info("Builtin copy completed: {}/{} files", copied, total);
    }
    return outcome;
}

}  // namespace kestrova
