// Step 6 of the backup run: the space check, and the prune that may make
// room first (see space_check.h).

#include "engine/run/space_check.h"

#include <limits>

#include "engine/catalogue/database.h"
#include "engine/run/backup_engine.h"
#include "engine/run/backup_run_steps.h"
#include "engine/run/prune.h"
#include "platform/free_space.h"
#include "platform/path_text.h"

namespace kestrova {
namespace {

constexpr std::uint64_t kBytesPerMb = 1024 * 1024;

// a + b, or the largest count where that does not fit.
std::uint64_t saturating_sum(std::uint64_t a, std::uint64_t b) {
    return a > std::numeric_limits<std::uint64_t>::max() - b
               ? std::numeric_limits<std::uint64_t>::max()
               : a + b;
}

std::uint64_t megabytes_in_bytes(std::int64_t megabytes) {
    if (megabytes <= 0) {
        return 0;
    }
    const auto count = static_cast<std::uint64_t>(megabytes);
    return count > std::numeric_limits<std::uint64_t>::max() / kBytesPerMb
               ? std::numeric_limits<std::uint64_t>::max()
               : count * kBytesPerMb;
}

std::string bytes_text(std::uint64_t bytes) {
    return format_bytes(static_cast<double>(bytes));
}

std::uint64_t bytes_to_copy(const SortedScan& sorted) {
    std::uint64_t bytes = 0;
    for (const auto* group : {&sorted.classes.new_files, &sorted.classes.modified_files}) {
        for (const auto& path : *group) {
            const std::int64_t size = sorted.scan.find(path)->size;
            bytes = saturating_sum(bytes, size > 0 ? static_cast<std::uint64_t>(size) : 0);
        }
    }
    return bytes;
}

}  // namespace

std::optional<SpaceCheck> check_drive_space(const std::filesystem::path& backup_root,
                                            std::uint64_t copy_bytes, std::int64_t keep_free_mb,
                                            std::error_code& error) {
    const auto free = platform::free_bytes(backup_root, error);
    if (!free) {
        return std::nullopt;
    }
    return SpaceCheck{saturating_sum(copy_bytes, megabytes_in_bytes(keep_free_mb)), *free};
}

std::string not_enough_space_message(const SpaceCheck& check) {
    return "Not enough space on the backup drive: " + bytes_text(check.needed) + " needed, " +
           bytes_text(check.free) + " free";
}

// Step 6. Throws NotEnoughSpace when the copies do not fit, after a prune
// when retention is on.
void BackupEngine::make_room_for_copies(const SortedScan& sorted, const BackupRootLock& lock) {
    if (!run_options_.min_free_space_mb) {
        return;
    }
    if (sorted.classes.new_files.empty() && sorted.classes.modified_files.empty()) {
        return;
    }
    const std::uint64_t copy_bytes = bytes_to_copy(sorted);
    spdlog::logger& log = *logger_;
    const std::int64_t keep_free_mb = *run_options_.min_free_space_mb;
    const auto measure = [&]() -> std::optional<SpaceCheck> {
        std::error_code error;
        auto check = check_drive_space(backup_root_, copy_bytes, keep_free_mb, error);
        if (!check) {
            log.warn(
                "Cannot read the free space of the backup drive {}: {}; copying without the "
                "space check",
                platform::path_to_utf8(backup_root_), error.message());
        }
        return check;
    };
    auto check = measure();
    if (!check) {
        return;
    }
    log.info("Space on the backup drive: {} to copy, {} free, {} to stay free",
             bytes_text(copy_bytes), bytes_text(check->free),
             bytes_text(megabytes_in_bytes(keep_free_mb)));
    if (check->fits()) {
        return;
    }
    if (run_options_.keep_versions_days > 0) {
        log.info("{}; removing the versions older than {} day(s) that retention allows",
                 not_enough_space_message(*check), run_options_.keep_versions_days);
        PruneOptions prune;
        prune.older_than_days = run_options_.keep_versions_days;
        prune.cancel = run_options_.cancel;
        const PruneResult pruned = prune_with_lock_held(*db_, lock, backup_root_, prune, log);
        stop_if_cancelled();
        if (pruned.outcome != PruneOutcome::completed) {
            log.warn("The removal of old versions did not finish: {}", pruned.error);
        }
        check = measure();
        if (!check) {
            return;
        }
        log.info("Space on the backup drive after the removal: {} free", bytes_text(check->free));
        if (check->fits()) {
            return;
        }
    }
    throw NotEnoughSpace(*check);
}

}  // namespace kestrova
