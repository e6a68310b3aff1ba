// The backup run of one source folder into the backup root, in this order:
//
//  1. Say what is backed up where, and take the backup root's lock. While
//     another run holds it, this one touches nothing and answers false.
//  2. Settle what cut-off runs left: every session still "in_progress" is
//     marked "interrupted" and the temporary files of its unfinished copies
//     go; so do those of copies that completed sessions gave up as stalled.
//  3. Refuse a source folder that is missing, cannot be read, or is (or lies
//     inside) the backup root, and a locked backup drive. No session exists
//     yet, so a refusal leaves no trace in the catalogue.
//  4. Make the source copy folder below the day's folder, and the session.
//  5. Scan the source while a second thread reads what the sorting needs
//     from the catalogue; sort every scanned file into new, modified or
//     unchanged, and find the files that are gone (a file that a rule
//     excludes now is not). A folder it cannot read is a failed entry.
//  6. Keep the day's earlier copies that the copies would overwrite apart,
//     then copy the new and modified files: through the mirror tool where
//     there is one, else (or after it failed) with the built-in copy, which
//     digests each copy while the next ones are copied.
//  7. Flush the copies to disk and record a version for each file that was
//     copied, with a commit every 100; remove what stalled copies left.
//  8. Flag the deleted files, record the failed ones and complete the
//     session with its counts. An error from step 5 on fails the session.
//
// A cancel (BackupRunOptions::cancel) is looked at between the steps, between
// files and inside a long copy. Before anything was copied the run just
// stops; during the copies it stops copying, removes the copies it was
// writing, and records the versions of the files already copied and
// flushed (a copy kept is never thrown away). Either way no file is flagged
// deleted and the session ends "failed" with "Backup cancelled by user.".

#include <algorithm>
#include <chrono>
#include <ctime>
#include <exception>
#include <future>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/catalogue/database.h"
#include "engine/copy/background_flush.h"
#include "engine/copy/builtin_copy.h"
#include "engine/copy/digest_pipeline.h"
#include "engine/copy/folders_below.h"
#include "engine/copy/mirror_tool.h"
#include "engine/run/abandoned_copies.h"
#include "engine/run/backup_classifier.h"
#include "engine/run/backup_engine.h"
#include "engine/run/cancelled_copies.h"
#include "engine/run/copy_placement.h"
#include "engine/run/drive_lock.h"
#include "engine/run/name_case.h"
#include "engine/run/same_day_copies.h"
#include "engine/run/scan_findings.h"
#include "engine/run/session_marker.h"
#include "engine/run/stored_folders.h"
#include "platform/durability.h"
#include "platform/file_system.h"

namespace kestrova {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kCommitEvery = 100;
constexpr std::size_t kIndexingProgressEvery = 100;
constexpr std::chrono::milliseconds kFlushWhileCopyingEvery{1000};

std::string today_local_date() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    char text[16] = {};
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

int percent_of(std::size_t done, std::size_t total) {
    return static_cast<int>(static_cast<double>(done) / static_cast<double>(total) * 100.0);
}

// The failed-file error of a file that the mirror tool reported copied but
// did not place.
constexpr std::string_view kCopyMissingError = "Copy missing";

// Both paths absolute and resolved.
bool is_same_or_inside(const fs::path& folder, const fs::path& ancestor) {
    auto part = folder.begin();
    for (const fs::path& ancestor_part : ancestor) {
        if (ancestor_part.empty()) {
            continue;  // the empty last part of a path ending in a separator
        }
        if (part == folder.end() || *part != ancestor_part) {
            return false;
        }
        ++part;
    }
    return true;
}

// Step 1: the lock that keeps two runs, of any front end, off one root.
bool take_backup_root_lock(BackupRootLock& lock, const fs::path& backup_root,
                           spdlog::logger& logger) {
    switch (lock.try_acquire(backup_root)) {
        case BackupRootLock::Outcome::acquired:
            return true;
        case BackupRootLock::Outcome::held_by_another_run:
            logger.error("Another backup is running on this backup root: {}",
                         platform::path_text(backup_root));
            return false;
        case BackupRootLock::Outcome::failed:
            break;
    }
    logger.error("Cannot lock the backup root {}: {}", platform::path_text(backup_root),
                 lock.error());
    return false;
}

// A session's dated folder where the root lies now; one that lies below no
// root of the catalogue is kept as stored, for the clean-up to refuse.
fs::path dated_folder_now(const StoredFolders& folders, const std::string& stored) {
    return folders.current(stored).value_or(platform::path_from_text(stored));
}

// Step 2: sessions of any source folder still "in_progress" were cut off;
// their complete copies stay, the temporary files of copies that were under
// way when the run died go. Copies that completed sessions gave up as
// stalled may have left theirs too.
void settle_cut_off_sessions(BackupDatabase& db, const StoredFolders& stored_folders,
                             spdlog::logger& logger) {
    const auto incomplete = db.get_incomplete_sessions();
    if (!incomplete.empty()) {
        logger.warn("Found {} incomplete backup session(s)", incomplete.size());
        std::set<std::string> folders;
        for (const auto& session : incomplete) {
            logger.warn("  Session {} from {} was interrupted", session.id, session.created_at);
            db.mark_session_as_interrupted(session.id);
            folders.insert(session.backup_folder);
        }
        logger.info(
            "Incomplete sessions marked as 'interrupted' - their files remain on disk for "
            "recovery");
        std::size_t removed = 0;
        for (const auto& folder : folders) {
            removed += remove_abandoned_copies(db, dated_folder_now(stored_folders, folder),
                                               stored_folders, logger);
        }
        if (removed > 0) {
            logger.info("Removed {} unfinished copy file(s) of interrupted sessions", removed);
        }
    }

    std::map<fs::path, std::vector<std::string>> stalled_by_copy_folder;
    for (auto& copy : db.get_failed_copies_of_completed_sessions(std::string(kCopyStalledError))) {
        const fs::path copy_folder =
            dated_folder_now(stored_folders, copy.backup_folder) /
            BackupEngine::sanitised_source_path(platform::path_from_text(copy.source_directory));
        stalled_by_copy_folder[copy_folder].push_back(std::move(copy.file_path));
    }
    std::size_t removed = 0;
    for (const auto& [copy_folder, paths] : stalled_by_copy_folder) {
        removed += remove_stalled_copies(db, copy_folder, paths, stored_folders, logger);
    }
    if (removed > 0) {
        logger.info("Removed {} unfinished copy file(s) of stalled copies", removed);
    }
}

// Step 3: why the source cannot be backed up, logged; false when it can.
bool refuse_source(const fs::path& source, const fs::path& backup_root, spdlog::logger& logger) {
    const std::string source_text = platform::path_text(source);
    std::error_code error;
    if (!fs::is_directory(source, error)) {
        // A source that is no longer a folder would otherwise scan as empty
        // and flag every earlier file of it deleted.
        logger.error("Source directory does not exist: {}", source_text);
        return true;
    }
    if (is_same_or_inside(source, backup_root)) {
        // Each run would copy the catalogue and every earlier backup again,
        // one level deeper each time.
        logger.error(
            "Cannot back up {} into {}: the source directory is the backup root or lies inside "
            "it",
            source_text, platform::path_text(backup_root));
        return true;
    }
    // A folder that exists but cannot be listed would scan as empty too.
    const fs::directory_iterator listing(source, error);
    if (error) {
        logger.error("Cannot read source directory {}: {}", source_text, error.message());
        return true;
    }
    return false;
}

// The files whose new version the run records: the new, then the modified
// files, less those whose copy failed in this run. A file left out stays
// unknown or different to the catalogue, so the next run tries it again.
std::vector<std::string> files_to_index(const Classification& classes,
                                        const std::vector<FailedFileEntry>& failed_in_run) {
    std::unordered_set<std::string> failed;
    for (const auto& entry : failed_in_run) {
        failed.insert(entry.path);
    }
    std::vector<std::string> result;
    result.reserve(classes.new_files.size() + classes.modified_files.size());
    for (const auto* group : {&classes.new_files, &classes.modified_files}) {
        for (const auto& path : *group) {
            if (!failed.contains(path)) {
                result.push_back(path);
            }
        }
    }
    return result;
}

// The folders of the copies put apart, each with its marker. A folder that
// cannot be made fails the copies below it, as any missing folder does.
void prepare_apart_folders(const CopyFolderOverrides& overrides, const fs::path& dated_folder,
                           const SessionMarker& marker, spdlog::logger& logger) {
    std::set<fs::path> folders;
    for (const auto& [path, folder] : overrides) {
        folders.insert(folder);
    }
    for (const auto& folder : folders) {
        if (!create_folders_below(dated_folder, folder, FirstLevelAccess::owner_only)) {
            write_session_marker(folder, marker, logger);
        }
    }
}

// Thrown at a checkpoint of the run when the cancel flag is raised.
struct RunCancelled {};

std::vector<std::string> stalled_paths(const std::vector<FailedFileEntry>& failed) {
    std::vector<std::string> paths;
    for (const auto& entry : failed) {
        if (entry.error == kCopyStalledError) {
            paths.push_back(entry.path);
        }
    }
    return paths;
}

}  // namespace

std::optional<std::string> BackupEngine::_calculate_md5(const fs::path& file_path, double timeout) {
    DigestLimits limits = run_options_.digest_limits;
    limits.timeout_seconds = timeout;
    return calculate_md5(file_path, *logger_, limits);
}

bool BackupEngine::run_backup(const std::optional<std::string>& backup_date) {
    spdlog::logger& log = *logger_;
    BackupDatabase& db = *db_;

    // Step 1.
    const std::string date = backup_date ? *backup_date : today_local_date();
    const auto started = Clock::now();
    const std::string source_text = platform::path_text(source_dir_);
    log.info("=== Starting backup: {} ===", date);
    log.info("Source: {}", source_text);
    log.info("Backup root: {}", platform::path_text(backup_root_));
    failed_files_.clear();
    last_run_result_ = RunResult::not_started;
    BackupRootLock lock;
    const bool locked = take_backup_root_lock(lock, backup_root_, log);
    last_lock_outcome_ = lock.outcome();
    if (!locked) {
        return false;
    }

    // Steps 2 and 3. An error from here on fails the run.
    last_run_result_ = RunResult::failed;
    const StoredFolders stored_folders(db, backup_root_);
    settle_cut_off_sessions(db, stored_folders, log);
    if (refuse_source(source_dir_, backup_root_, log)) {
        last_run_result_ = RunResult::not_started;
        return false;
    }
    if (check_bitlocker_status(backup_root_, log) == DriveLockState::locked) {
        for (const auto& line : drive_lock_refusal_lines(drive_of(backup_root_))) {
            log.error("{}", line);
        }
        last_run_result_ = RunResult::not_started;
        return false;
    }

    // Step 4. A run cancelled before it began leaves no session.
    if (run_options_.cancel.requested()) {
        log.warn("{}", kBackupCancelledMessage);
        last_run_result_ = RunResult::cancelled;
        return false;
    }
    const fs::path dated_folder = backup_root_ / platform::path_from_text(date);
    const fs::path source_path = _get_backup_path_for_source(source_dir_);
    const fs::path copy_folder = dated_folder / source_path;
    // Never the backup root itself (an unmounted drive's empty mount point
    // must not receive a backup); the day's folder is its owner's alone.
    if (const std::error_code error =
            create_folders_below(backup_root_, copy_folder, FirstLevelAccess::owner_only)) {
        throw fs::filesystem_error("Cannot create the backup folder", copy_folder, error);
    }
    const std::string copy_folder_text = platform::path_text(copy_folder);
    const std::int64_t session_id =
        db.create_backup_session(date, platform::path_text(dated_folder), source_text);
    const auto session = db.get_backup_session(session_id);
    const SessionMarker marker{session_id, session ? session->created_at : std::string(), date,
                               source_text};
    write_session_marker(copy_folder, marker, log);

    const auto stop_if_cancelled = [this] {
        if (run_options_.cancel.requested()) {
            throw RunCancelled{};
        }
    };
    std::size_t recorded = 0;
    try {
        // Step 5. The catalogue is only read until the files are sorted, so
        // what the sorting needs of it is fetched on a second thread, with a
        // connection of its own, while this one walks the source.
        std::future<CataloguePreload> preloading = std::async(
            std::launch::async, [path = db.db_path(), options = db.options(), &source_text] {
                BackupDatabase reader(path, options);
                return reader.preload_for_source(source_text);
            });
        log.info("Scanning source directory...");
        const ScanMap scan = _scan_directory(source_dir_);
        // A scan cut short must never be sorted: its missing files would
        // count as deleted.
        stop_if_cancelled();
        log.info("Found {} files in source", scan.size());
        failed_files_ = unreadable_folder_failures(scan);

        CataloguePreload catalogue = preloading.get();
        if (catalogue.last_successful) {
            log.info("Previous backup: {}", catalogue.last_successful->backup_date);
        } else {
            log.info("No previous backup found (first backup)");
        }
        const Classification classes = classify_scan(db, scan, catalogue, source_text);
        const std::vector<std::string> deleted = drop_excluded_files(
            *this, find_deleted_files(catalogue.previous_files, scan), scan, log);
        catalogue = {};
        log.info("New files: {}", classes.new_files.size());
        log.info("Modified files: {}", classes.modified_files.size());
        log.info("Unchanged files: {}", classes.unchanged_count);
        log.info("Deleted files: {}", deleted.size());
        stop_if_cancelled();

        // Step 6. Copies are digested on worker threads as soon as they are
        // in place; the results are collected in file order when indexing.
        // A digest under way at a cancel is given up: its version is
        // recorded without one, as after a digest's time limit.
        DigestLimits digest_limits = run_options_.digest_limits;
        digest_limits.cancel = run_options_.cancel;
        DigestPipeline digests(digest_limits, log.level(), run_options_.digest_threads);
        std::unordered_map<std::string, std::size_t> digest_tickets;
        std::vector<FailedFileEntry> failed_in_run;
        CopyFolderOverrides copy_folder_overrides;
        bool mirror_tool_completed = false;
        bool mirror_tool_cancelled = false;
        bool cancelled = false;
        std::vector<std::string> copied_in_order;  // by the built-in copy
        std::vector<std::string> unfinished;       // copies under way at a cancel
        std::vector<std::string> copied_paths;
        const std::size_t to_copy = classes.new_files.size() + classes.modified_files.size();
        if (to_copy == 0) {
            log.info("No files to copy (no changes detected)");
        } else {
            log.info("Copying changed files...");
            // Whether a version of any source folder of the day names the
            // copy at a path below the dated folder.
            std::vector<std::string> dated_spellings = db.get_dated_folders_of(date);
            dated_spellings.push_back(platform::path_text(dated_folder));
            const auto is_named = [&db, &dated_spellings](const std::string& path_below) {
                return db.names_copy_below(dated_spellings, path_below);
            };
            // A copy of the day that a version names is kept apart before
            // anything writes over it. New files have no versions.
            const KeptCopies kept = keep_earlier_copies_of_the_day(
                db, {dated_folder, source_path, classes.modified_files, &stored_folders, is_named},
                run_options_, log);
            failed_in_run = kept.not_kept;
            // Whatever else lies where a copy would go (another source
            // folder's copy, a name that differs only by case, a file where
            // a folder is needed) is never written over: that copy goes to a
            // folder of its own.
            std::unordered_set<std::string> not_kept;
            for (const auto& entry : kept.not_kept) {
                not_kept.insert(entry.path);
            }
            copied_paths.reserve(to_copy);
            for (const auto* group : {&classes.new_files, &classes.modified_files}) {
                for (const auto& path : *group) {
                    if (!not_kept.contains(path)) {
                        copied_paths.push_back(path);
                    }
                }
            }
            CopyPlacementRequest placement{dated_folder,
                                           source_path,
                                           session_id,
                                           copied_paths,
                                           &kept.kept_paths,
                                           folder_ignores_case(copy_folder),
                                           {}};
            placement.is_named = is_named;
            copy_folder_overrides = place_copies(placement, log);
            prepare_apart_folders(copy_folder_overrides, dated_folder, marker, log);
            log.info("DEBUG: use_robocopy={}, will attempt robocopy", "True");
            if (!copy_folder_overrides.empty()) {
                // The tool copies the whole tree to its usual places.
                log.warn(
                    "Robocopy not used: some copies of this run go apart from their usual "
                    "place, using Builtin fallback");
            } else if (kept.not_kept.empty() && !kept.shared_names_left) {
                MirrorToolRequest mirror;
                mirror.source_folder = source_dir_;
                mirror.source_copy_folder = copy_folder;
                mirror.backup_root = backup_root_;
                mirror.run_date = date;
                mirror.patterns = exclude_patterns();
                mirror.files_to_copy = to_copy;
                mirror.cancel = run_options_.cancel;
                const MirrorToolOutcome outcome =
                    run_mirror_tool(mirror, log, run_options_.mirror_tool_limits);
                mirror_tool_completed = outcome == MirrorToolOutcome::completed;
                mirror_tool_cancelled = outcome == MirrorToolOutcome::cancelled;
            } else {
                // The tool copies the whole tree and writes in place: it
                // would write over the copies that were not kept apart.
                log.warn(
                    "Robocopy not used: earlier copies of this day could not be kept apart, "
                    "using Builtin fallback");
            }
            if (!mirror_tool_completed && !mirror_tool_cancelled) {
                BuiltinCopyRequest request;
                request.source_folder = source_dir_;
                request.copy_folder = copy_folder;
                request.relative_paths = copied_paths;
                request.copy_folder_overrides = copy_folder_overrides;
                if (!copy_folder_overrides.empty()) {
                    // The folders put apart lie beside the copy folder.
                    request.folders_made_below = dated_folder;
                }
                if (file_progress_callback_) {
                    request.file_progress = file_progress_callback_;
                }
                request.on_copied = [&](const std::string& relative_path, const fs::path& copy) {
                    digest_tickets.emplace(relative_path, digests.submit(copy));
                    copied_in_order.push_back(relative_path);
                };
                const BackgroundFlush flush_while_copying(copy_folder, kFlushWhileCopyingEvery);
                BuiltinCopyOutcome copy = run_builtin_copy(request, run_options_, log);
                failed_in_run.insert(failed_in_run.end(), copy.failed.begin(), copy.failed.end());
                cancelled = copy.cancelled;
                unfinished = std::move(copy.unfinished);
            }
        }
        cancelled = cancelled || mirror_tool_cancelled || run_options_.cancel.requested();

        // Step 7. After a cancel: only the copies that are whole.
        log.info("Updating file index...");
        std::vector<std::string> indexed;
        if (mirror_tool_cancelled) {
            indexed = keep_whole_tool_copies(copy_folder, copied_paths, scan, log);
            for (const auto& path : indexed) {
                digest_tickets.emplace(
                    path, digests.submit(copy_folder / platform::path_from_text(path)));
            }
        } else if (cancelled && !mirror_tool_completed) {
            indexed = std::move(copied_in_order);
        } else {
            indexed = files_to_index(classes, failed_in_run);
        }
        if (mirror_tool_completed) {
            // The tool reports no single file: a copy it did not place counts
            // as failed, like a failed built-in copy.
            std::vector<std::string> present;
            present.reserve(indexed.size());
            for (auto& path : indexed) {
                std::error_code error;
                if (fs::exists(copy_folder / platform::path_from_text(path), error)) {
                    present.push_back(std::move(path));
                } else {
                    failed_in_run.push_back({path, std::string(kCopyMissingError)});
                }
            }
            indexed = std::move(present);
            for (const auto& path : indexed) {
                digest_tickets.emplace(
                    path, digests.submit(copy_folder / platform::path_from_text(path)));
            }
        }
        failed_files_.insert(failed_files_.end(), failed_in_run.begin(), failed_in_run.end());

        if (indexed.empty()) {
            log.info("No files to index (all files unchanged)");
        } else {
            std::vector<FileEntry> entries;
            entries.reserve(indexed.size());
            const std::size_t total = indexed.size();
            for (std::size_t count = 1; const auto& path : indexed) {
                DigestOutcome outcome = digests.take(digest_tickets.at(path));
                for (const auto& message : outcome.messages) {
                    log.log(message.level, "{}", message.text);
                }
                const ScanEntry& scanned = *scan.find(path);
                const auto apart = copy_folder_overrides.find(path);
                // The size of the bytes the copy holds, which its digest
                // describes, and the scanned time: a file rewritten after
                // the scan then differs from its version and is copied again.
                entries.push_back({path,
                                   apart == copy_folder_overrides.end()
                                       ? copy_folder_text
                                       : platform::path_text(apart->second),
                                   outcome.size.value_or(scanned.size), scanned.modified,
                                   std::move(outcome.md5), scanned.modified_ns});
                if (count % kIndexingProgressEvery == 0 || count == total) {
                    log.info("INDEXING:{}/{}:{}", count, total, percent_of(count, total));
                }
                ++count;
            }
            // The versions about to be committed must not reach the disk
            // before the copies they point to.
            const auto flushed = run_options_.flush_copies
                                     ? run_options_.flush_copies(copy_folder)
                                     : platform::flush_file_system(copy_folder);
            if (!flushed.ok) {
                throw std::runtime_error("Cannot flush the backup copies to disk: " +
                                         flushed.error);
            }
            // After a cancel the copies are recorded in one commit, so that
            // the run ends in a second or two rather than one flush per 100
            // files later; a cancel during the recording hurries the rest.
            db.batch_add_files_incremental(entries, session_id, cancelled ? 0 : kCommitEvery,
                                           [this] { return run_options_.cancel.requested(); });
            recorded = total;
            log.info("Indexed {} files with incremental commits (power-failure safe)", total);
        }
        // A stalled copy's thread never renames its temporary file into
        // place; where the thread is still stuck, the file would stay. A
        // copy given up for a cancel removes its own unless it is stuck too.
        std::vector<std::string> left_behind = stalled_paths(failed_in_run);
        left_behind.insert(left_behind.end(), unfinished.begin(), unfinished.end());
        std::map<fs::path, std::vector<std::string>> stalled_by_folder;
        for (auto& path : left_behind) {
            const auto apart = copy_folder_overrides.find(path);
            stalled_by_folder[apart == copy_folder_overrides.end() ? copy_folder : apart->second]
                .push_back(std::move(path));
        }
        std::size_t removed = 0;
        for (const auto& [folder, paths] : stalled_by_folder) {
            removed += remove_stalled_copies(db, folder, paths, stored_folders, log);
        }
        if (removed > 0) {
            log.info("Removed {} unfinished copy file(s) of stalled copies", removed);
        }
        if (cancelled || run_options_.cancel.requested()) {
            throw RunCancelled{};
        }

        // Step 8.
        db.fill_exact_times(classes.exact_time_fills);
        for (const auto& path : deleted) {
            db.mark_file_as_deleted(path, session_id);
            log.info("Marked as deleted: {}", path);
        }
        std::int64_t total_size = 0;
        for (const auto* group : {&classes.new_files, &classes.modified_files}) {
            for (const auto& path : *group) {
                total_size += scan.find(path)->size;
            }
        }
        if (!failed_files_.empty()) {
            db.batch_add_failed_files(session_id, failed_files_);
            log.warn("Failed files: {}", failed_files_.size());
        }

        SessionStats stats;
        stats.files_added = static_cast<std::int64_t>(classes.new_files.size());
        stats.files_modified = static_cast<std::int64_t>(classes.modified_files.size());
        stats.files_deleted = static_cast<std::int64_t>(deleted.size());
        stats.files_unchanged = static_cast<std::int64_t>(classes.unchanged_count);
        stats.files_failed = static_cast<std::int64_t>(failed_files_.size());
        stats.total_size_bytes = total_size;
        stats.backup_duration_seconds =
            std::chrono::duration<double>(Clock::now() - started).count();
        db.complete_backup_session(session_id, stats);

        log.info("=== Backup Complete ===");
        log.info("Duration: {:.2f} seconds", stats.backup_duration_seconds);
        log.info("Files added: {}", stats.files_added);
        log.info("Files modified: {}", stats.files_modified);
        log.info("Files deleted: {}", stats.files_deleted);
        log.info("Files unchanged: {}", stats.files_unchanged);
        if (stats.files_failed > 0) {
            log.info("Files failed: {}", stats.files_failed);
        }
        last_run_result_ =
            failed_files_.empty() ? RunResult::completed : RunResult::completed_with_failed_files;
        return true;
    } catch (const RunCancelled&) {
        log.warn("{}", kBackupCancelledMessage);
        log.info("Versions recorded before the cancel: {}", recorded);
        try {
            db.fail_backup_session(session_id, kBackupCancelledMessage);
        } catch (const std::exception& marking_error) {
            log.error("Cannot mark session {} as failed: {}", session_id, marking_error.what());
        }
        last_run_result_ = RunResult::cancelled;
        return false;
    } catch (const std::exception& error) {
        log.error("Backup failed: {}", error.what());
        try {
            db.fail_backup_session(session_id, error.what());
        } catch (const std::exception& marking_error) {
            // The catalogue itself failed (a full disk, say): the session
            // stays "in_progress" and the next run marks it interrupted.
            log.error("Cannot mark session {} as failed: {}", session_id, marking_error.what());
        }
        return false;
    }
}

}  // namespace kestrova
