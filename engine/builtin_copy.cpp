#include "engine/builtin_copy.h"

#include <cstddef>
#include <system_error>

#include "platform/file_system.h"

namespace kestrova {

namespace {

int percent_of(std::size_t done, std::size_t total) {
    return static_cast<int>(static_cast<double>(done) / static_cast<double>(total) * 100.0);
}

}  // namespace

std::vector<FailedFileEntry> run_builtin_copy(const BuiltinCopyRequest& request,
                                              const BackupRunOptions& options,
                                              spdlog::logger& logger) {
    logger.info("Using Builtin file copy (Google Drive compatible)...");

    std::vector<FailedFileEntry> failed;
    const std::size_t total = request.relative_paths.size();
    std::size_t copied = 0;
    std::size_t skipped = 0;
    const bool debug_enabled = logger.should_log(spdlog::level::debug);

    engine::CopyOptions copy_options;
    copy_options.stall_timeout = std::chrono::duration<double>(options.copy_stall_timeout_seconds);
    copy_options.copy_primitive = options.copy_primitive;

    // Files of one folder come together, so most parents exist already.
    std::filesystem::path last_parent;

    for (const std::string& relative_path : request.relative_paths) {
        if (debug_enabled) {
            logger.debug("Starting copy: {}", relative_path);
        }
        const std::filesystem::path relative = platform::path_from_text(relative_path);
        const std::filesystem::path source = request.source_folder / relative;
        const std::filesystem::path destination = request.copy_folder / relative;
        const std::filesystem::path parent = destination.parent_path();

        if (parent != last_parent) {
            std::error_code error;
            std::filesystem::create_directories(parent, error);
            if (error) {
                logger.error("Failed to copy {}: {}", relative_path, error.message());
                failed.push_back({relative_path, error.message()});
                ++skipped;
                continue;
            }
            last_parent = parent;
        }

        if (request.file_progress) {
            copy_options.progress_callback = [&](std::uint64_t, std::uint64_t, int percent) {
                request.file_progress(relative_path, percent);
            };
        }
        const engine::CopyResult result =
            engine::copy_file_guarded(source, destination, copy_options);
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
            request.on_copied(relative_path, destination);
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
