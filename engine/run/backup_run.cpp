// The backup run of one source folder into the backup root, in this order:
//
//  1. Say what is backed up where, and take the backup root's lock. While
//     another run holds it, this one touches nothing and answers false.
//  2. Settle what cut-off runs left: every session still "in_progress" is
//     marked "interrupted" and the temporary files of its unfinished copies
//     go; so do those of copies that completed sessions gave up as stalled.
//     The journal of a prune cut off earlier is finished (prune.h).
//  3. Refuse a source folder that is missing, cannot be read, or is (or lies
//     inside) the backup root, and a locked backup drive. No session exists
//     yet, so a refusal leaves no trace in the catalogue.
//  4. Make the source copy folder below the day's folder, and the session.
//  5. Scan the source while a second thread reads what the sorting needs
//     from the catalogue; sort every scanned file into new, modified or
//     unchanged, and find the files that are gone (a file that a rule
//     excludes now is not). A folder it cannot read is a failed entry.
//  6. Check that the copies leave the minimum free space on the backup
//     drive; with retention on, remove what retention allows first and
//     check again. Copies that still do not fit fail the session with "Not
//     enough space on the backup drive: ..." before anything is copied
//     (space_check.h).
//  7. Keep the day's earlier copies that the copies would overwrite apart,
//     then copy the new and modified files: through the mirror tool where
//     there is one, else (or after it failed) with the built-in copy, which
//     digests each copy while the next ones are copied, flushes the copies
//     once a second, and records the versions of those a flush covered
//     meanwhile (recording_while_copying.h).
//  8. Flush the copies left to disk and record a version for each of them,
//     with a commit a second; the progress of this step counts the versions
//     recorded while copying too. Remove what stalled copies left.
//  9. Flag the deleted files, record the files found deleted before that
//     are back as they were (a version naming their last copy), record the
//     failed ones and complete the session with its counts. An error from
//     step 5 on fails the session.
// 10. With retention on, remove the versions it allows (prune.h), with the
//     lock the run holds. The session is complete by then: a prune that
//     fails is said in the log and fails nothing.
//
// A cancel (BackupRunOptions::cancel) is looked at between the steps, between
// files and inside a long copy. Before anything was copied the run just
// stops; during the copies it stops copying, removes the copies it was
// writing, and records the versions of the files already copied and
// flushed (a copy kept is never thrown away). Either way no file is flagged
// deleted and the session ends "failed" with "Backup cancelled by user.". A
// run cut off by a kill keeps the versions recorded while it copied; the
// next run copies only the rest.

#include <chrono>
#include <ctime>
#include <exception>
#include <future>
#include <map>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/catalogue/database.h"
#include "engine/catalogue/format_bytes.h"
#include "engine/copy/builtin_copy.h"
#include "engine/copy/digest_pipeline.h"
#include "engine/copy/folders_below.h"
#include "engine/run/abandoned_copies.h"
#include "engine/run/backup_classifier.h"
#include "engine/run/backup_engine.h"
#include "engine/run/backup_run_steps.h"
#include "engine/run/copy_placement.h"
#include "engine/run/drive_lock.h"
#include "engine/run/name_case.h"
#include "engine/run/prune.h"
#include "engine/run/returned_files.h"
#include "engine/run/scan_findings.h"
#include "engine/run/session_marker.h"
#include "engine/run/shared_copy_folder.h"
#include "engine/run/stored_folders.h"
#include "platform/local_time.h"
#include "platform/path_text.h"

namespace kestrova {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string today_local_date() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    platform::local_time(now, local);
    char text[16] = {};
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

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
                         platform::path_to_utf8(backup_root));
            return false;
        case BackupRootLock::Outcome::failed:
            break;
    }
    logger.error("Cannot lock the backup root {}: {}", platform::path_to_utf8(backup_root),
                 lock.error());
    return false;
}

// A session's dated folder where the root lies now; one that lies below no
// root of the catalogue is kept as stored, for the clean-up to refuse.
fs::path dated_folder_now(const StoredFolders& folders, const std::string& stored) {
    return folders.current(stored).value_or(platform::path_from_utf8(stored));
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
            // Its history shows what it recorded before it was cut off.
            db.count_recorded_versions(session.id);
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
            BackupEngine::sanitised_source_path(platform::path_from_utf8(copy.source_directory));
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
    const std::string source_text = platform::path_to_utf8(source);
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
            source_text, platform::path_to_utf8(backup_root));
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

// Step 3: a locked backup drive, logged; false when the drive is not locked.
bool refuse_locked_drive(const fs::path& backup_root, spdlog::logger& logger) {
    if (check_bitlocker_status(backup_root, logger) != DriveLockState::locked) {
        return false;
    }
    for (const auto& line : drive_lock_refusal_lines(drive_of(backup_root))) {
        logger.error("{}", line);
    }
    return true;
}

// A copy's digest limits with the run's cancel: a digest under way at a
// cancel is given up, and its version recorded without one, as after a
// digest's time limit.
DigestLimits cancellable_digest_limits(const BackupRunOptions& options) {
    DigestLimits limits = options.digest_limits;
    limits.cancel = options.cancel;
    return limits;
}

// Thrown at a checkpoint of the run when the cancel flag is raised.
struct RunCancelled {};

}  // namespace

std::optional<std::string> BackupEngine::_calculate_md5(const fs::path& file_path, double timeout) {
    DigestLimits limits = run_options_.digest_limits;
    limits.timeout_seconds = timeout;
    return calculate_md5(file_path, *logger_, limits);
}

bool BackupEngine::run_backup(const std::optional<std::string>& backup_date) {
    // Step 1.
    last_session_stats_ = {};
    const std::string date = backup_date ? *backup_date : today_local_date();
    const auto started = Clock::now();
    const std::string source_text = platform::path_to_utf8(source_dir_);
    announce_run(date, source_text);
    BackupRootLock lock;
    if (!lock_backup_root(lock)) {
        return false;
    }

    // Steps 2 and 3. An error from here on fails the run.
    last_run_result_ = RunResult::failed;
    finish_unfinished_prune(*db_, backup_root_, *logger_);
    const StoredFolders stored_folders(*db_, backup_root_);
    settle_cut_off_sessions(*db_, stored_folders, *logger_);
    if (refuse_source(source_dir_, backup_root_, *logger_) ||
        refuse_locked_drive(backup_root_, *logger_)) {
        last_run_result_ = RunResult::not_started;
        return false;
    }

    // Step 4. A run cancelled before it began leaves no session.
    if (cancelled_before_start()) {
        return false;
    }
    const RunSession session = open_session(date, started, source_text);

    std::size_t recorded = 0;
    try {
        // Step 5.
        const SortedScan sorted = scan_and_sort(session);

        // Step 6.
        make_room_for_copies(sorted, lock);

        // Step 7. Copies are digested on worker threads as soon as they are
        // in place; the results are collected in file order when indexing.
        DigestPipeline digests(cancellable_digest_limits(run_options_), logger_->level(),
                               run_options_.digest_threads);
        RunCopies copies = copy_changed_files(session, sorted, stored_folders, digests);

        // Step 8. After a cancel: only the copies that are whole.
        const std::vector<std::string> indexed = files_to_record(session, sorted, copies, digests);
        failed_files_.insert(failed_files_.end(), copies.failed_in_run.begin(),
                             copies.failed_in_run.end());
        recorded = record_versions(session, sorted.scan, indexed, copies, digests);
        remove_left_behind_copies(session, copies, stored_folders);
        if (copies.cancelled || run_options_.cancel.requested()) {
            throw RunCancelled{};
        }

        // Step 9.
        complete_session(session, sorted);
    } catch (const RunCancelled&) {
        return end_cancelled_run(session.id, recorded);
    } catch (const std::exception& error) {
        return end_failed_run(session.id, error);
    }
    // Step 10.
    apply_retention(lock);
    return true;
}

void BackupEngine::apply_retention(const BackupRootLock& lock) {
    if (run_options_.keep_versions_days <= 0) {
        return;
    }
    spdlog::logger& log = *logger_;
    PruneOptions prune;
    prune.older_than_days = run_options_.keep_versions_days;
    try {
        const PruneResult pruned = prune_with_lock_held(*db_, lock, backup_root_, prune, log);
        if (pruned.outcome != PruneOutcome::completed) {
            log.warn("The removal of old versions did not finish: {}", pruned.error);
        } else if (!pruned.versions.empty()) {
            log.info("Retention: removed {} version(s) older than {} day(s), {} freed",
                     pruned.versions.size(), run_options_.keep_versions_days,
                     format_bytes(static_cast<double>(pruned.bytes_freed)));
        }
    } catch (const std::exception& error) {
        log.warn("The removal of old versions did not finish: {}", error.what());
    }
}

void BackupEngine::announce_run(const std::string& date, const std::string& source_text) {
    logger_->info("=== Starting backup: {} ===", date);
    logger_->info("Source: {}", source_text);
    logger_->info("Backup root: {}", platform::path_to_utf8(backup_root_));
    failed_files_.clear();
    last_run_result_ = RunResult::not_started;
}

bool BackupEngine::lock_backup_root(BackupRootLock& lock) {
    const bool locked = take_backup_root_lock(lock, backup_root_, *logger_);
    last_lock_outcome_ = lock.outcome();
    return locked;
}

bool BackupEngine::cancelled_before_start() {
    if (!run_options_.cancel.requested()) {
        return false;
    }
    logger_->warn("{}", kBackupCancelledMessage);
    last_run_result_ = RunResult::cancelled;
    return true;
}

// Step 4: the source copy folder below the day's folder, the session and
// the copy folder's marker. Where a file lies in the copy folder's place
// (an outer source folder's copy of a file that this folder replaced that
// day), or the folder holds what an enclosing source folder's run of the
// day wrote there (shared_copy_folder.h), or on a root that ignores case a
// folder of another spelling stands for it (name_case.h), the run's copy
// folder is the session's first apart folder, and the placement sends every
// copy there.
RunSession BackupEngine::open_session(const std::string& date, Clock::time_point started,
                                      const std::string& source_text) {
    RunSession session;
    session.date = date;
    session.started = started;
    session.source_text = source_text;
    session.dated_folder = backup_root_ / platform::path_from_utf8(date);
    session.source_path = _get_backup_path_for_source(source_dir_);
    session.copy_folder = session.dated_folder / session.source_path;
    const std::vector<std::string> day_sources = db_->get_source_folders_of(date);
    session.nested_copy_folders = nested_copy_folders(day_sources, session.source_path);
    const bool shared = has_enclosing_copy_folder(day_sources, session.source_path) &&
                        holds_what_others_wrote(session.copy_folder, source_text);
    // Never the backup root itself (an unmounted drive's empty mount point
    // must not receive a backup); the day's folder is its owner's alone.
    std::error_code error =
        create_folders_below(backup_root_, session.copy_folder, FirstLevelAccess::owner_only);
    const bool place_taken =
        (error == std::errc::file_exists || error == std::errc::not_a_directory) &&
        fs::is_directory(session.dated_folder);
    if (error && !place_taken) {
        throw fs::filesystem_error("Cannot create the backup folder", session.copy_folder, error);
    }
    const bool respelled =
        !place_taken && !shared && !spelled_as_on_disk(session.dated_folder, session.source_path);
    session.id =
        db_->create_backup_session(date, platform::path_to_utf8(session.dated_folder), source_text);
    if (place_taken || shared || respelled) {
        const fs::path usual = session.copy_folder;
        session.copy_folder =
            apart_copy_folder(session.dated_folder, session.id, 0, session.source_path);
        session.copies_apart = true;
        if ((error = create_folders_below(session.dated_folder, session.copy_folder,
                                          FirstLevelAccess::owner_only))) {
            const fs::filesystem_error failure("Cannot create the backup folder",
                                               session.copy_folder, error);
            db_->fail_backup_session(session.id, failure.what());
            throw failure;
        }
        logger_->info("{} of this day lies in the place of the copy folder {}: the copies go to {}",
                      place_taken ? "A file"
                      : respelled ? "A folder of another spelling"
                                  : "What an enclosing source folder's run copied",
                      platform::path_to_utf8(usual), platform::path_to_utf8(session.copy_folder));
    }
    session.copy_folder_text = platform::path_to_utf8(session.copy_folder);
    const auto stored = db_->get_backup_session(session.id);
    session.marker = {session.id, stored ? stored->created_at : std::string(), date, source_text};
    write_session_marker(session.copy_folder, session.marker, *logger_);
    return session;
}

void BackupEngine::stop_if_cancelled() const {
    if (run_options_.cancel.requested()) {
        throw RunCancelled{};
    }
}

// Step 5. The catalogue is only read until the files are sorted, so what
// the sorting needs of it is fetched on a second thread, with a connection
// of its own, while this one walks the source.
SortedScan BackupEngine::scan_and_sort(const RunSession& session) {
    spdlog::logger& log = *logger_;
    BackupDatabase& db = *db_;
    std::future<CataloguePreload> preloading = std::async(
        std::launch::async,
        [path = db.db_path(), options = db.options(), &source_text = session.source_text] {
            BackupDatabase reader(path, options);
            return reader.preload_for_source(source_text);
        });
    log.info("Scanning source directory...");
    SortedScan sorted{_scan_directory(source_dir_), {}, {}};
    const ScanMap& scan = sorted.scan;
    // A scan cut short must never be sorted: its missing files would count
    // as deleted.
    stop_if_cancelled();
    log.info("Found {} files in source", scan.size());
    failed_files_ = unreadable_folder_failures(scan);

    CataloguePreload catalogue = preloading.get();
    if (catalogue.last_successful) {
        log.info("Previous backup: {}", catalogue.last_successful->backup_date);
    } else {
        log.info("No previous backup found (first backup)");
    }
    sorted.classes = classify_scan(db, scan, catalogue, session.source_text);
    confirm_returned_files(db, scan, source_dir_, session.source_text,
                           cancellable_digest_limits(run_options_), log, sorted.classes);
    catalogue = {};
    sorted.deleted = drop_excluded_files(*this, std::move(sorted.classes.missing), scan, log);
    log.info("New files: {}", sorted.classes.new_files.size());
    log.info("Modified files: {}", sorted.classes.modified_files.size());
    log.info("Unchanged files: {}", sorted.classes.unchanged_count);
    log.info("Deleted files: {}", sorted.deleted.size());
    stop_if_cancelled();
    return sorted;
}

// Step 9: the deleted files flagged, the failed ones recorded and the
// session completed with its counts.
void BackupEngine::complete_session(const RunSession& session, const SortedScan& sorted) {
    spdlog::logger& log = *logger_;
    BackupDatabase& db = *db_;
    const Classification& classes = sorted.classes;
    db.fill_exact_times(classes.exact_time_fills);
    db.record_returned_files(classes.returned_versions, session.id);
    for (const auto& path : sorted.deleted) {
        db.mark_file_as_deleted(path, session.id);
        log.info("Marked as deleted: {}", path);
    }
    std::int64_t total_size = 0;
    for (const auto* group : {&classes.new_files, &classes.modified_files}) {
        for (const auto& path : *group) {
            total_size += sorted.scan.find(path)->size;
        }
    }
    if (!failed_files_.empty()) {
        db.batch_add_failed_files(session.id, failed_files_);
        log.warn("Failed files: {}", failed_files_.size());
    }

    SessionStats stats;
    stats.files_added = static_cast<std::int64_t>(classes.new_files.size());
    stats.files_modified = static_cast<std::int64_t>(classes.modified_files.size());
    stats.files_deleted = static_cast<std::int64_t>(sorted.deleted.size());
    stats.files_unchanged = static_cast<std::int64_t>(classes.unchanged_count);
    stats.files_failed = static_cast<std::int64_t>(failed_files_.size());
    stats.total_size_bytes = total_size;
    stats.backup_duration_seconds =
        std::chrono::duration<double>(Clock::now() - session.started).count();
    db.complete_backup_session(session.id, stats);

    log.info("=== Backup Complete ===");
    log.info("Duration: {:.2f} seconds", stats.backup_duration_seconds);
    log.info("Files added: {}", stats.files_added);
    log.info("Files modified: {}", stats.files_modified);
    log.info("Files deleted: {}", stats.files_deleted);
    log.info("Files unchanged: {}", stats.files_unchanged);
    if (stats.files_failed > 0) {
        log.info("Files failed: {}", stats.files_failed);
    }
    last_session_stats_ = stats;
    last_run_result_ =
        failed_files_.empty() ? RunResult::completed : RunResult::completed_with_failed_files;
}

bool BackupEngine::end_cancelled_run(std::int64_t session_id, std::size_t recorded) {
    logger_->warn("{}", kBackupCancelledMessage);
    logger_->info("Versions recorded before the cancel: {}", recorded);
    try {
        db_->fail_backup_session(session_id, kBackupCancelledMessage);
        if (recorded > 0) {
            db_->count_recorded_versions(session_id);
        }
    } catch (const std::exception& marking_error) {
        logger_->error("Cannot mark session {} as failed: {}", session_id, marking_error.what());
    }
    last_run_result_ = RunResult::cancelled;
    return false;
}

bool BackupEngine::end_failed_run(std::int64_t session_id, const std::exception& error) {
    logger_->error("Backup failed: {}", error.what());
    try {
        db_->fail_backup_session(session_id, error.what());
    } catch (const std::exception& marking_error) {
        // The catalogue itself failed (a full disk, say): the session stays
        // "in_progress" and the next run marks it interrupted.
        logger_->error("Cannot mark session {} as failed: {}", session_id, marking_error.what());
    }
    return false;
}

}  // namespace kestrova
