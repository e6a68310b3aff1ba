#pragma once

// The limits and seams of one backup run. The defaults are the product's;
// tests shorten the limits or put in a copy primitive that fails on demand.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <system_error>

#include "engine/cancel_flag.h"
#include "engine/copy/byte_progress.h"
#include "engine/copy/content_digest.h"
#include "engine/copy/mirror_tool.h"
#include "engine/copy/stall_guarded_copy.h"
#include "platform/copy_stall_limit.h"
#include "platform/durability.h"
#include "platform/mirror_tool.h"

namespace kestrova {

struct BackupRunOptions {
    // Seconds a built-in copy may go without its file growing.
    double copy_stall_timeout_seconds = platform::default_copy_stall_seconds();
    // Empty: the copy helper's own primitive.
    CopyPrimitive copy_primitive;
    // Whether the copy phase hands the copies to the mirror tool first;
    // where the system has none, the built-in copy does all copying.
    bool use_mirror_tool = platform::mirror_tool_exists();
    MirrorToolLimits mirror_tool_limits;
    DigestLimits digest_limits;
    // Threads that digest finished copies while the next files are copied,
    // and once the copying has ended (the copies' cores are free then).
    std::size_t digest_threads = 1;
    std::size_t digest_threads_after_copies = 2;
    // Files the built-in copy has under way at once (reported in order).
    std::size_t copies_in_flight = 2;
    // Gives an existing file a second name (a hard link), setting `error` on
    // failure. Empty: std::filesystem::create_hard_link. Tests put one here
    // that refuses, as a file system without hard links does.
    std::function<void(const std::filesystem::path& existing, const std::filesystem::path& link,
                       std::error_code& error)>
        make_hard_link;
    // Flushes the copies to disk before their versions are recorded: while
    // the built-in copy runs, every `flush_while_copying_every` on a thread
    // of its own, and once before the versions left at its end. Empty: the
    // platform's flush of the whole file system.
    std::function<platform::FlushResult(const std::filesystem::path&)> flush_copies;
    std::chrono::milliseconds flush_while_copying_every{1000};
    // The versions left when the copying ends are committed once this has
    // passed since the last commit, and at their end.
    std::chrono::milliseconds record_commit_every{1000};
    // The megabytes the copies must leave free on the backup drive, or the
    // run copies nothing (space_check.h). None: no check; the front ends
    // pass their setting (1024 by default).
    std::optional<std::int64_t> min_free_space_mb;
    // Retention: when the copies do not fit, the versions older than this
    // many days that retention allows are removed first (prune.h); 0: off.
    std::int64_t keep_versions_days = 0;
    // Raised by the front end to stop the run (see backup_engine.h).
    CancelFlag cancel{};
    // The front end's byte counts of the built-in copy (may be empty), at
    // most once per interval while it copies.
    ByteProgressCallback byte_progress;
    std::chrono::milliseconds byte_progress_interval = kByteProgressInterval;
};

}  // namespace kestrova
