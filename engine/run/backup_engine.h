#pragma once

// engine/run/ owns the backup engine itself: one run of one source folder
// from settling cut-off sessions to closing its own session, the sorting of
// scanned files against the catalogue, the backup-root lock, the drive-lock
// check, the clean-up of unfinished copies, restore, and retention
// (prune.h).
//
// One backup engine serves one source folder and one backup root: it owns its
// catalogue connection, knows the exclusion rules, walks the source folder
// and (in later operations) runs the backup and restores versions.

#include <spdlog/logger.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/catalogue/database_records.h"
#include "engine/run/backup_root_lock.h"
#include "engine/run/backup_run_options.h"
#include "engine/run/run_outcomes.h"
#include "engine/scan/exclusion_rules.h"
#include "engine/scan/scan_map.h"

namespace kestrova {

class BackupDatabase;
class DigestPipeline;
class StoredFolders;
struct RunCopies;
struct RunSession;
struct SortedScan;

// Per-file copy progress: (relative path text, percent 0..100).
using FileProgressCallback = std::function<void(const std::string& relative_path, int percent)>;

class BackupEngine {
public:
    // Opens the catalogue on `db_path` (creating or upgrading its schema) and
    // resolves both folders. `new_backup_set`: the caller asked for a new
    // backup set, so a missing catalogue beside dated folders is made anew. A catalogue that cannot
    // be opened is the only failure; its exception reaches the caller. A source folder that does
    // not exist is kept as given, so that the run reports it itself.
    BackupEngine(const std::filesystem::path& db_path, const std::filesystem::path& source_dir,
                 const std::filesystem::path& backup_root,
                 const std::vector<std::filesystem::path>& excluded_folders = {},
                 std::vector<std::string> excluded_file_types = {},
                 std::optional<std::int64_t> max_file_size_mb = std::nullopt,
                 FileProgressCallback file_progress_callback = {}, bool new_backup_set = false);
    ~BackupEngine();

    BackupEngine(const BackupEngine&) = delete;
    BackupEngine& operator=(const BackupEngine&) = delete;

    // Closes the catalogue connection. Safe to call more than once.
    void close();

    // --- State --------------------------------------------------------------

    BackupDatabase& db() { return *db_; }
    const std::filesystem::path& source_dir() const { return source_dir_; }
    const std::filesystem::path& backup_root() const { return backup_root_; }
    const std::shared_ptr<spdlog::logger>& logger() const { return logger_; }
    const FileProgressCallback& file_progress_callback() const { return file_progress_callback_; }
    // What the last run could not back up (`path` = relative path text of a
    // file or folder, `error` = why).
    const std::vector<FailedFileEntry>& failed_files() const { return failed_files_; }
    // The caller's folders and the engine's own backup root, all resolved.
    const std::set<std::filesystem::path>& excluded_folders() const { return excluded_folders_; }
    const std::vector<std::string>& excluded_file_types() const { return excluded_file_types_; }
    const std::optional<std::int64_t>& max_file_size_mb() const { return max_file_size_mb_; }
    const std::vector<std::string>& exclude_patterns() const { return rules_.patterns(); }

    // --- Exclusion rules ----------------------------------------------------

    // Replaces the whole pattern list, built-in patterns included.
    void set_exclude_patterns(std::vector<std::string> patterns);

    // True when `name` (a folder or file name) matches any pattern.
    bool _should_exclude(const std::filesystem::path& name) const;

    // True when the size limit or the extension/name rule excludes the file.
    bool _should_exclude_file(const std::filesystem::path& file_path) const;

    // True when the folder is an excluded folder, a link / reparse point, a
    // cloud-storage folder or lies on a pseudo file system.
    bool _should_exclude_folder(const std::filesystem::path& folder_path) const;

    // --- Source scan --------------------------------------------------------

    // Walks `directory` top-down and answers every kept file under its
    // relative path text, in walk order. Never fails as a whole.
    ScanMap _scan_directory(const std::filesystem::path& directory) const;

    // The scan entry of one file (size and modification text, following
    // links). On failure answers nothing and sets `error`.
    std::optional<ScanEntry> _parse_file_info(const std::filesystem::path& file_path,
                                              std::error_code& error) const;

    // The source path as a relative path below the dated backup folder:
    // "C:\Data" -> "C\Data", "\\server\share\x" -> "UNC\server\share\x",
    // "/srv/data" -> "srv/data".
    std::filesystem::path _get_backup_path_for_source(
        const std::filesystem::path& source_path) const;

    // The text rule of _get_backup_path_for_source() for an already resolved
    // absolute path.
    static std::filesystem::path sanitised_source_path(const std::filesystem::path& absolute);

    // --- Backup run and restore ---------------------------------------------

    // One backup run of the source folder into the backup root, dated
    // `backup_date` (YYYY-MM-DD; none: today). True when the run reached its
    // end, failed files included; false when it refused to start, failed or
    // was cancelled through `run_options().cancel` (see backup_run.cpp).
    // Errors while settling cut-off sessions, creating the source copy folder
    // or the session reach the caller as exceptions.
    bool run_backup(const std::optional<std::string>& backup_date = std::nullopt);

    // The MD5 of a backup copy as 32 lower-case hex digits, or none when it
    // cannot be read in time; failures are logged on the engine's logger.
    std::optional<std::string> _calculate_md5(const std::filesystem::path& file_path,
                                              double timeout = 10.0);

    // Restores version `version_id` of the file `relative_path` below
    // `restore_location`. A destination folder that cannot be created and
    // catalogue errors reach the caller as exceptions.
    bool restore_file(const std::string& relative_path, std::int64_t version_id,
                      const std::filesystem::path& restore_location);
    bool restore_file_by_id(std::int64_t file_id, std::int64_t version_id,
                            const std::filesystem::path& restore_location,
                            const std::string& relative_path);

    // How the last restore ended: a damaged stored copy is told apart from
    // the other failures.
    RestoreOutcome last_restore_outcome() const { return last_restore_outcome_; }

    // What the backup root's lock answered at the start of the last run:
    // acquired, or why the run did not start.
    BackupRootLock::Outcome last_lock_outcome() const { return last_lock_outcome_; }

    // How the last run ended: a run that reached its end with failed files
    // is told apart from a complete one.
    RunResult last_run_result() const { return last_run_result_; }
    // The counts the last run completed its session with; all 0 for a run
    // that did not reach its end.
    const SessionStats& last_session_stats() const { return last_session_stats_; }

    const BackupRunOptions& run_options() const { return run_options_; }
    void set_run_options(BackupRunOptions options) { run_options_ = std::move(options); }

private:
    // The steps of run_backup, in their order (backup_run.cpp,
    // backup_run_copies.cpp).
    void announce_run(const std::string& date, const std::string& source_text);
    bool lock_backup_root(BackupRootLock& lock);
    bool cancelled_before_start();
    RunSession open_session(const std::string& date, std::chrono::steady_clock::time_point started,
                            const std::string& source_text);
    // Throws the run's cancel when the flag is raised.
    void stop_if_cancelled() const;
    SortedScan scan_and_sort(const RunSession& session);
    void make_room_for_copies(const SortedScan& sorted, const BackupRootLock& lock);
    RunCopies copy_changed_files(const RunSession& session, const SortedScan& sorted,
                                 const StoredFolders& stored_folders, DigestPipeline& digests);
    void copy_with_mirror_tool(const RunSession& session, bool earlier_copies_apart,
                               std::size_t to_copy, RunCopies& copies);
    void copy_with_builtin_copy(const RunSession& session, const ScanMap& scan, RunCopies& copies,
                                DigestPipeline& digests);
    std::vector<std::string> files_to_record(const RunSession& session, const SortedScan& sorted,
                                             RunCopies& copies, DigestPipeline& digests);
    std::size_t record_versions(const RunSession& session, const ScanMap& scan,
                                const std::vector<std::string>& indexed, const RunCopies& copies,
                                DigestPipeline& digests);
    void remove_left_behind_copies(const RunSession& session, const RunCopies& copies,
                                   const StoredFolders& stored_folders);
    void complete_session(const RunSession& session, const SortedScan& sorted);
    void apply_retention(const BackupRootLock& lock);
    // Both end the session "failed" and answer false.
    bool end_cancelled_run(std::int64_t session_id, std::size_t recorded);
    bool end_failed_run(std::int64_t session_id, const std::exception& error);

    // Restores one version, found by either restore operation.
    bool restore_version(const FileVersion& version, const std::string& relative_path,
                         const std::filesystem::path& restore_location);

    // The file test with the size already known (or unknown) from the walk.
    bool should_exclude_file_with_size(const std::filesystem::path& file_path,
                                       std::optional<std::int64_t> size) const;
    // The folder test; `already_resolved` skips link resolution for a real
    // folder reached below the resolved source folder.
    bool should_exclude_folder(const std::filesystem::path& folder_path,
                               bool already_resolved) const;

    std::unique_ptr<BackupDatabase> db_;
    std::filesystem::path source_dir_;
    std::filesystem::path backup_root_;
    std::shared_ptr<spdlog::logger> logger_;
    FileProgressCallback file_progress_callback_;
    std::vector<FailedFileEntry> failed_files_;
    std::set<std::filesystem::path> excluded_folders_;
    std::vector<std::string> excluded_file_types_;
    std::optional<std::int64_t> max_file_size_mb_;
    ExclusionRules rules_;
    BackupRunOptions run_options_;
    BackupRootLock::Outcome last_lock_outcome_ = BackupRootLock::Outcome::acquired;
    RunResult last_run_result_ = RunResult::not_started;
    SessionStats last_session_stats_;
    RestoreOutcome last_restore_outcome_ = RestoreOutcome::failed;
};

}  // namespace kestrova
