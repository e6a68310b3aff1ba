#pragma once

// engine/catalogue/ owns the catalogue: opening and upgrading the SQLite
// file, every statement that reads or writes it, the records it answers,
// the directory tree of the views and byte-count formatting. Code outside
// this folder reaches the catalogue only through BackupDatabase.
//
// The catalogue: the SQLite file "kestrova.db" in the backup root that records
// every backup session, every file ever backed up, every stored version and
// every file a run could not copy.
//
// Each BackupDatabase owns one connection, opened by its constructor and kept
// until close(). Use an object only on the thread that created it; several
// objects may have the same file open at once and SQLite's file locks (with
// the busy timeout) arbitrate between them.
//
// Transactions: a data-changing statement opens a deferred transaction and
// the operation commits before it returns; recording commits every
// `commit_every` entries. When an operation throws, it rolls back what it had
// not yet committed, so nothing half-done leaks into the next operation.
//
// Errors: SQLite failures travel to the caller as DatabaseError (operational
// ones as OperationalError), see engine/database_error.h. Only the file
// look-up by path goes through the retry wrapper.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/catalogue/catalogue_preload.h"
#include "engine/catalogue/database_error.h"
#include "engine/catalogue/database_records.h"
#include "engine/catalogue/format_bytes.h"
#include "engine/catalogue/query_retry.h"
#include "engine/catalogue/retention_records.h"
#include "engine/catalogue/stored_copy_records.h"

namespace kestrova {

namespace sqlite {
class Connection;
}

// The catalogue's file name inside the backup root.
inline constexpr const char* kCatalogueFileName = "kestrova.db";

// Where the catalogue of a backup root lies; every program forms the path
// here.
inline std::filesystem::path catalogue_path(const std::filesystem::path& backup_root) {
    return backup_root / kCatalogueFileName;
}

// The configuration entry that holds the catalogue's identity.
inline constexpr const char* kCatalogueIdKey = "catalogue_id";

struct DatabaseOptions {
    // The connection's busy timeout and the retry wrapper's time limit.
    std::chrono::milliseconds query_timeout{10'000};
    // The pause between two attempts of the retry wrapper.
    std::chrono::milliseconds retry_pause{500};
    // A wrapped query slower than this is logged as slow.
    std::chrono::milliseconds slow_query_threshold{5'000};
    // A missing or empty catalogue beside dated backup folders is refused
    // (the catalogue was lost, and a new one would start session numbers
    // and same-day names again) unless the caller asked for a new backup
    // set there.
    bool allow_new_beside_backups = false;
};

class BackupDatabase {
public:
    // Opens (creating if needed) the catalogue and creates or upgrades its
    // schema. The folder of `db_path` must exist; otherwise the cannot-open
    // OperationalError is thrown and no file is created. A damaged catalogue
    // (one of the six tables missing), and a missing or empty one beside
    // dated backup folders, throw CatalogueRefusedError and change nothing.
    explicit BackupDatabase(const std::filesystem::path& db_path);
    BackupDatabase(const std::filesystem::path& db_path, const DatabaseOptions& options);
    BackupDatabase(const BackupDatabase&) = delete;
    BackupDatabase& operator=(const BackupDatabase&) = delete;
    BackupDatabase(BackupDatabase&&) noexcept;
    BackupDatabase& operator=(BackupDatabase&&) noexcept;
    ~BackupDatabase();

    // Opens the connection: busy timeout, foreign keys on.
    void connect();
    // Creates the tables of a new, empty catalogue; in an existing one checks
    // that every table is there (CatalogueRefusedError if not) and adds the
    // later columns and tables.
    void create_tables();
    // Closes the connection if one is open. Makes no commit of its own: a
    // transaction still open is rolled back. Safe to call twice.
    void close();
    bool is_open() const { return connection_ != nullptr; }

    const std::filesystem::path& db_path() const { return db_path_; }
    const DatabaseOptions& options() const { return options_; }

    // ---- Sessions ----
    std::int64_t create_backup_session(const std::string& backup_date,
                                       const std::string& backup_folder,
                                       const std::string& source_directory);
    void complete_backup_session(std::int64_t session_id, const SessionStats& stats);
    void fail_backup_session(std::int64_t session_id, const std::string& error_message);
    // Sets a session's added, modified and size figures from the versions
    // it recorded: a run cut short records only some of the files it meant
    // to copy, and its history must show those.
    void count_recorded_versions(std::int64_t session_id);
    // Sessions still "in_progress", newest first.
    std::vector<BackupSession> get_incomplete_sessions();
    void mark_session_as_interrupted(std::int64_t session_id);
    // The newest "completed" session, if any.
    std::optional<BackupSession> get_last_successful_session();
    // The session with this id, if any.
    std::optional<BackupSession> get_backup_session(std::int64_t session_id);
    // Whether some version was recorded by the session: its marker still
    // tells whose copies those are.
    bool session_holds_versions(std::int64_t session_id);

    // ---- Failed files ----
    void add_failed_file(std::int64_t session_id, const std::string& file_path,
                         const std::string& error_message);
    // One transaction for the whole list; an empty list issues no statement.
    void batch_add_failed_files(std::int64_t session_id,
                                const std::vector<FailedFileEntry>& failed_files);
    // The session's failed files by file_path in binary order (B before a).
    std::vector<FailedFile> get_failed_files(std::int64_t session_id);

    // ---- File index ----
    // The file row with exactly this relative path, deleted or not. Runs
    // through the retry wrapper.
    std::optional<FileRecord> get_file_by_path(const std::string& relative_path);
    // Every version of the file, newest modified_date first; with
    // `source_directory`, only the versions backed up from that source folder.
    std::vector<FileVersion> get_file_versions(
        std::int64_t file_id, const std::optional<std::string>& source_directory = std::nullopt);
    // The source folders that hold versions of the file with this relative
    // path, in byte order.
    std::vector<std::string> get_source_directories_of(const std::string& relative_path);
    // File rows by relative_path; only those not flagged deleted unless
    // `include_deleted`. With `source_directory`, only the files that source
    // folder holds, with its own seen and deleted state.
    std::vector<FileRecord> get_all_files(
        bool include_deleted = false,
        const std::optional<std::string>& source_directory = std::nullopt);
    // Records one new version per entry, committing after every
    // `commit_every` entries and at the end. An empty list issues no
    // statement. Once `hurry` (looked at between the batches) answers
    // true, the rest is recorded in one commit: each commit waits for the
    // disk, and a cancelled run must not wait for hundreds of them.
    void batch_add_files_incremental(const std::vector<FileEntry>& files_data,
                                     std::int64_t session_id, int commit_every = 100,
                                     const std::function<bool()>& hurry = {});
    // The same, committing once `commit_after` has passed since the open
    // transaction began (after each entry for zero), and at the end: a
    // commit costs a few waits for the disk however many entries it holds.
    void batch_add_files_timed(const std::vector<FileEntry>& files_data, std::int64_t session_id,
                               std::chrono::milliseconds commit_after,
                               const std::function<bool()>& hurry = {});
    // Records one new version per entry in a single transaction.
    void batch_add_files(const std::vector<FileEntry>& files_data, std::int64_t session_id);
    // Records one new version; returns the file id.
    std::int64_t add_or_update_file(const std::string& relative_path, std::int64_t session_id,
                                    const std::string& backup_folder, std::int64_t file_size,
                                    const std::string& modified_date,
                                    const std::optional<std::string>& md5_hash = std::nullopt);
    // Flags the file with this path deleted in the source folder of the
    // session; the shared row reads deleted once no source folder holds it.
    // No such file: nothing changes.
    void mark_file_as_deleted(const std::string& relative_path, std::int64_t session_id);
    // Records that files the session's source folder found deleted are back
    // as they were: for each of `version_ids` (a version of that source
    // folder whose file it holds deleted), a new version of the session that
    // names the same copy, which makes the file present and current again.
    // A version whose file is not deleted there is passed over. One
    // transaction.
    void record_returned_files(const std::vector<std::int64_t>& version_ids,
                               std::int64_t session_id);
    // Of `version_ids` (current versions of `source_directory`), those whose
    // file that source folder holds deleted, with their path and digest: the
    // files a run finds back after their deletion.
    std::vector<ReturnedFile> get_returned_files(const std::vector<std::int64_t>& version_ids,
                                                 const std::string& source_directory);

    // ---- What a backup run reads ----
    // The last completed session, the source's files not flagged deleted
    // and the current version of each, read in one read transaction with one
    // pass over each table.
    CataloguePreload preload_for_source(const std::string& source_directory);
    // The current version of each path backed up from `source_directory`,
    // the one a scanned file is compared with (none: no row, or no version of
    // that source folder; see version_order.h), in the order of
    // `relative_paths`. Each look-up runs through the retry wrapper as
    // "get_file_by_path"; all of them share one read transaction.
    std::vector<std::optional<VersionStamp>> get_current_versions(
        const std::vector<std::string>& relative_paths, const std::string& source_directory);
    // Records the exact modification time of versions that had none, in
    // one transaction.
    void fill_exact_times(const std::vector<ExactTimeFill>& fills);
    // True when a version's stored copy is `relative_path` below
    // `backup_folder` (a source copy folder).
    bool is_recorded_copy(const std::string& backup_folder, const std::string& relative_path);
    // True when a version names the copy at `path_below` (relative text)
    // below one of `dated_folders` (a day's folder as sessions stored it),
    // whichever source copy folder and relative path split it: nested source
    // folders name one copy in two ways.
    bool names_copy_below(const std::vector<std::string>& dated_folders,
                          const std::string& path_below);
    // Every source folder that holds files, in byte order.
    std::vector<std::string> get_source_directories();
    // The dated folders as the sessions of `backup_date` stored them.
    std::vector<std::string> get_dated_folders_of(const std::string& backup_date);
    // The source folders of the sessions of `backup_date`.
    std::vector<std::string> get_source_folders_of(const std::string& backup_date);
    // For each relative path, the versions whose copy lies in
    // `backup_folder`, newest first: what a copy there would overwrite. The
    // look-ups share one read transaction.
    std::vector<std::vector<VersionInFolder>> get_versions_in_folder(
        const std::vector<std::string>& relative_paths, const std::string& backup_folder);
    // Sets each version's backup_folder, all in one transaction.
    void move_versions(const std::vector<VersionFolderChange>& changes);
    // The failed files of completed sessions whose error text is
    // `error_message`, with the folders of their session.
    std::vector<FailedCopy> get_failed_copies_of_completed_sessions(
        const std::string& error_message);

    // ---- Retention (database_prune.cpp) ----
    // Calls `visit` with every version, by relative path, source folder and
    // id, all read in one read transaction.
    void visit_versions_for_retention(const std::function<void(const RetentionCandidate&)>& visit);
    // Calls `visit` with the copy of every version, in one read transaction.
    void visit_version_copies(const std::function<void(const VersionCopy&)>& visit);
    // Deletes the versions, then the source_files and files rows they leave
    // without a version, in one transaction; sessions stay. `before_commit`
    // runs last inside it: when it throws, nothing is deleted.
    void remove_versions(const std::vector<std::int64_t>& version_ids,
                         const std::function<void()>& before_commit = {});

    // ---- Views ----
    // Whole session records, newest first, at most `limit` of them.
    std::vector<BackupSession> get_backup_sessions(int limit = 50);
    std::vector<FileVersion> get_file_versions_by_path(const std::string& relative_path);
    DirectoryTree get_directory_tree(bool include_deleted = false);
    // Calls `visit` with each (file, source folder) pair the directory tree
    // is built from, in no particular order; the texts of a row are valid
    // during its call only.
    void visit_file_nodes(bool include_deleted,
                          const std::function<void(const FileNodeRow&)>& visit);
    BackupStatistics get_backup_statistics();

    // ---- What the Recovery tab looks up ----
    // The files (deleted ones included) whose relative path, with ASCII
    // letters folded, ends with `suffix` or equals it, by id. Every
    // character of `suffix` is literal: "%" and "_" are no wildcards.
    std::vector<FileMatch> find_files_by_path_suffix(const std::string& suffix);
    // The source folder recorded by the session that stored the version;
    // nothing when the version or its session is unknown.
    std::optional<std::string> get_version_source_directory(std::int64_t version_id);

    // ---- Where the backup root lay ----
    // Each distinct (day, dated folder) pair of the sessions.
    std::vector<SessionFolder> get_session_folders();

    // ---- Stored copies: verifying, restoring a folder, rebuilding ----
    // The stored copy of every current version (every version with
    // `all_versions`), by relative path, source folder, newest first.
    std::vector<StoredCopy> get_stored_copies(bool all_versions);
    // What the runs of `source_directory` recorded of each file whose
    // relative path begins with `prefix` (bytes; "" for every file), by
    // relative path.
    std::vector<FileHistory> get_file_histories(const std::string& source_directory,
                                                const std::string& prefix);
    // Fills a new, empty catalogue with sessions and versions read from the
    // backup folders, in one transaction, and gives it `catalogue_id` when
    // one is given.
    void record_rebuilt_catalogue(const RebuiltCatalogue& rebuilt);

    // ---- Identity ----
    // 32 lower-case hex digits drawn from the system's random source when
    // the catalogue was made, or when a build that knows identities first
    // opened an earlier one. It tells one backup set from another found at
    // the same path (a drive not mounted, another drive in its place).
    std::string catalogue_id();

    // ---- Configuration entries ----
    // value_type is "string", "int", "bool" or "json".
    void set_config(const std::string& key, const std::string& value,
                    const std::string& value_type = "string",
                    const std::optional<std::string>& description = std::nullopt);
    // The entry converted by its type: "int" gives a JSON integer, "bool" a
    // JSON boolean (true for "true", "1", "yes" in any case), "json" the
    // parsed document, any other type the text as a JSON string. A missing
    // key gives `default_value` (null unless given). A value that does not
    // convert throws ConfigValueError.
    nlohmann::json get_config(const std::string& key,
                              const nlohmann::json& default_value = nullptr);

    // Runs `operation` (named `name` in the messages) through the retry
    // wrapper: a busy or locked failure is tried again up to `max_retries`
    // attempts in all; see engine/query_retry.h.
    template <typename Operation>
    auto _execute_with_retry(std::string_view name, Operation&& operation, int max_retries = 3) {
        return execute_with_retry(name, std::forward<Operation>(operation), max_retries,
                                  options_.query_timeout, options_.retry_pause,
                                  options_.slow_query_threshold);
    }

private:
    // Tests watch commits and statements on the connection itself.
    friend struct CatalogueTestAccess;

    sqlite::Connection& connection();

    // Gives the catalogue its identity unless it has one; no commit.
    void give_identity();
    std::int64_t record_version(const FileEntry& entry, std::int64_t session_id,
                                const std::string& source_directory);
    std::string session_source(std::int64_t session_id);
    std::optional<std::int64_t> find_file_id(const std::string& relative_path);

    std::filesystem::path db_path_;
    DatabaseOptions options_;
    // The file held data before this object opened it: a catalogue with no
    // table at all is then damaged, not new.
    bool had_content_ = false;
    std::unique_ptr<sqlite::Connection> connection_;
};

}  // namespace kestrova
