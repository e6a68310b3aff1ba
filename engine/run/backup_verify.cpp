#include "engine/run/backup_verify.h"

#include <chrono>
#include <map>
#include <optional>
#include <system_error>
#include <unordered_map>

#include "engine/catalogue/database.h"
#include "engine/copy/ordered_work.h"
#include "engine/copy/whole_file_digest.h"
#include "engine/logging.h"
#include "engine/run/abandoned_copies.h"
#include "engine/run/root_task_lock.h"
#include "engine/run/stored_folders.h"
#include "platform/file_io.h"
#include "platform/file_system.h"

namespace kestrova {

namespace {

namespace fs = std::filesystem;

constexpr std::chrono::milliseconds kProgressEvery{200};

// What reading one copy found; no kind: the copy is sound.
struct CheckedCopy {
    std::optional<CopyFinding> kind;
    fs::path copy_path;
    std::int64_t stored_size = 0;
    std::string stored_md5;
    std::string error;
    std::uint64_t bytes_read = 0;
    bool cancelled = false;
};

std::string where(const StoredCopy& copy) {
    return copy.relative_path + " (version " + std::to_string(copy.version_id) + " of " +
           copy.backup_date + ", from " + copy.source_directory + ")";
}

// Where a copy is read, and whether that place lies below the backup root.
struct CopyPlace {
    fs::path path;
    bool inside = false;
};

// The places of all copies, worked out once per folder: the moved-root
// mapping and the resolution of links, which would cost more than reading
// a small copy if done for each.
std::vector<CopyPlace> copy_places(const std::vector<StoredCopy>& copies,
                                   const StoredFolders& folders, const fs::path& backup_root) {
    std::unordered_map<std::string, std::optional<fs::path>> current;
    std::map<fs::path, bool> folder_inside;
    std::vector<CopyPlace> places;
    places.reserve(copies.size());
    for (const StoredCopy& copy : copies) {
        auto found = current.find(copy.backup_folder);
        if (found == current.end()) {
            found = current.emplace(copy.backup_folder, folders.current(copy.backup_folder)).first;
        }
        const fs::path& folder =
            found->second ? *found->second : platform::path_from_utf8(copy.backup_folder);
        CopyPlace place{folder / platform::path_from_utf8(copy.relative_path), false};
        if (found->second) {
            const fs::path parent = place.path.parent_path();
            auto inside = folder_inside.find(parent);
            if (inside == folder_inside.end()) {
                inside = folder_inside.emplace(parent, lies_below_backup_root(parent, backup_root))
                             .first;
            }
            place.inside = inside->second;
        }
        places.push_back(std::move(place));
    }
    return places;
}

// Read at its place below the root as it lies now, as a restore reads it,
// and from nowhere else: the folder resolved below the root, the copy
// itself no link.
CheckedCopy check_copy(const StoredCopy& copy, const CopyPlace& place, const fs::path& backup_root,
                       const CancelFlag& cancel, SharedProgress& progress) {
    CheckedCopy checked;
    if (!copy.md5_hash || copy.md5_hash->empty()) {
        checked.kind = CopyFinding::no_digest;
        return checked;
    }
    checked.copy_path = place.path;
    if (!place.inside) {
        checked.kind = CopyFinding::unreadable;
        checked.error = "it is not below the backup root " + platform::path_to_utf8(backup_root);
        return checked;
    }
    std::error_code error;
    const fs::file_status status = fs::symlink_status(place.path, error);
    if (fs::is_symlink(status)) {
        checked.kind = CopyFinding::unreadable;
        checked.error = "it is a link, which no copy is";
        return checked;
    }
    if (!fs::exists(status) || !fs::is_regular_file(status)) {
        const bool absent = !error || error == std::errc::no_such_file_or_directory ||
                            error == std::errc::not_a_directory;
        checked.kind = absent ? CopyFinding::missing : CopyFinding::unreadable;
        checked.error = error.message();
        return checked;
    }
    platform::OpenFile file = platform::open_for_reading(place.path, error);
    const auto size = error ? 0 : static_cast<std::int64_t>(file.size(error));
    if (error) {
        checked.kind = CopyFinding::unreadable;
        checked.error = error.message();
        return checked;
    }
    if (size != copy.file_size_bytes) {
        checked.kind = CopyFinding::size_differs;
        checked.stored_size = size;
        return checked;
    }
    const WholeFileDigest digest = digest_whole_file(
        file, cancel, [&progress](std::uint64_t bytes) { progress.add_bytes(bytes); });
    checked.bytes_read = digest.bytes_read;
    if (digest.cancelled) {
        checked.cancelled = true;
    } else if (!digest.md5) {
        checked.kind = CopyFinding::unreadable;
        checked.error = digest.error;
    } else if (*digest.md5 != *copy.md5_hash) {
        checked.kind = CopyFinding::digest_differs;
        checked.stored_md5 = *digest.md5;
    }
    return checked;
}

void count(VerifyReport& report, const std::optional<CopyFinding>& kind) {
    if (!kind) {
        ++report.sound;
        return;
    }
    switch (*kind) {
        case CopyFinding::missing:
            ++report.missing;
            break;
        case CopyFinding::size_differs:
            ++report.size_differs;
            break;
        case CopyFinding::digest_differs:
            ++report.digest_differs;
            break;
        case CopyFinding::unreadable:
            ++report.unreadable;
            break;
        case CopyFinding::no_digest:
            ++report.without_digest;
            break;
    }
}

}  // namespace

std::string finding_text(const VerifyFinding& finding) {
    const std::string place = where(finding.copy);
    const std::string copy_path = platform::path_to_utf8(finding.copy_path);
    switch (finding.kind) {
        case CopyFinding::missing:
            return "Missing copy: " + place + ": nothing at " + copy_path;
        case CopyFinding::size_differs:
            return "Size differs: " + place + ": the copy holds " +
                   std::to_string(finding.stored_size) + " bytes, the catalogue records " +
                   std::to_string(finding.copy.file_size_bytes);
        case CopyFinding::digest_differs:
            return "Digest differs: " + place + ": the copy reads " + finding.stored_md5 +
                   ", the catalogue records " + finding.copy.md5_hash.value_or("");
        case CopyFinding::unreadable:
            return "Cannot read copy: " + place + " at " + copy_path + ": " + finding.error;
        case CopyFinding::no_digest:
            return "Note: no digest recorded, cannot verify: " + place;
    }
    return place;
}

std::string summary_text(const VerifyReport& report) {
    return std::to_string(report.copies) + " copies: " + std::to_string(report.sound) + " sound, " +
           std::to_string(report.missing) + " missing, " +
           std::to_string(report.size_differs + report.digest_differs) + " damaged, " +
           std::to_string(report.unreadable) + " unreadable, " +
           std::to_string(report.without_digest) + " without a digest; " +
           format_bytes(static_cast<double>(report.bytes_read)) + " read (" +
           std::to_string(report.bytes_read) + " bytes)";
}

std::string result_text(const VerifyReport& report) {
    if (report.outcome == VerifyOutcome::cancelled) {
        return "Verification cancelled after " + std::to_string(report.sound) + " sound copies; " +
               std::to_string(report.problems()) + " problem(s) found so far";
    }
    if (report.problems() > 0) {
        return std::to_string(report.problems()) + " of " + std::to_string(report.copies) +
               " copies are missing or damaged";
    }
    std::string text = "All " + std::to_string(report.sound) + " files verified";
    if (report.without_digest > 0) {
        text += "; " + std::to_string(report.without_digest) +
                " have no digest recorded and were not checked";
    }
    return text;
}

VerifyReport verify_backup(const fs::path& backup_root, const VerifyOptions& options) {
    VerifyReport report;
    const auto logger = logging::get(logging::kEngineLogger);
    const fs::path root = platform::resolved_absolute(backup_root);
    logger->info("=== Verifying backup: {} ({}) ===", platform::path_to_utf8(root),
                 options.all_versions ? "every version" : "current versions");
    // Asked before the lock is taken, so that a root without a backup (an
    // unplugged drive's mount point) is not written to, and again after.
    const fs::path catalogue = catalogue_path(root);
    const auto no_catalogue = [&] {
        std::error_code error;
        if (fs::is_regular_file(catalogue, error)) {
            return false;
        }
        report.outcome = VerifyOutcome::no_catalogue;
        logger->error("No backup catalogue at {}", platform::path_to_utf8(catalogue));
        return true;
    };
    if (no_catalogue()) {
        return report;
    }
    BackupRootLock lock;
    switch (lock_root_for_task(lock, root, *logger)) {
        case BackupRootLock::Outcome::acquired:
            break;
        case BackupRootLock::Outcome::held_by_another_run:
            report.outcome = VerifyOutcome::backup_running;
            return report;
        case BackupRootLock::Outcome::failed:
            report.outcome = VerifyOutcome::cannot_lock;
            report.error = lock.error();
            return report;
    }
    if (no_catalogue()) {
        return report;
    }
    std::vector<StoredCopy> copies;
    std::vector<CopyPlace> places;
    {
        BackupDatabase db(catalogue);
        copies = db.get_stored_copies(options.all_versions);
        places = copy_places(copies, StoredFolders(db, root), root);
    }

    report.copies = copies.size();
    std::uint64_t bytes_to_read = 0;
    for (const StoredCopy& copy : copies) {
        if (copy.md5_hash && !copy.md5_hash->empty()) {
            bytes_to_read += static_cast<std::uint64_t>(copy.file_size_bytes);
        }
    }
    SharedProgress progress(options.progress, copies.size(), bytes_to_read);
    progress.report();
    bool cancelled = false;
    run_in_order<CheckedCopy>(
        copies.size(), options.threads,
        [&](std::size_t index) {
            return check_copy(copies[index], places[index], root, options.cancel, progress);
        },
        [&](std::size_t index, CheckedCopy& checked) {
            report.bytes_read += checked.bytes_read;
            if (checked.cancelled || cancelled) {
                cancelled = true;
                return;
            }
            progress.file_done();
            count(report, checked.kind);
            if (!checked.kind) {
                return;
            }
            VerifyFinding finding{*checked.kind,       copies[index],      checked.copy_path,
                                  checked.stored_size, checked.stored_md5, checked.error};
            if (options.on_finding) {
                options.on_finding(finding);
            }
            report.findings.push_back(std::move(finding));
        },
        [&progress] { progress.report(); }, kProgressEvery);
    progress.report();

    if (cancelled) {
        report.outcome = VerifyOutcome::cancelled;
        logger->warn("Verification cancelled");
    }
    logger->info("Verified {}", summary_text(report));
    return report;
}

}  // namespace kestrova
