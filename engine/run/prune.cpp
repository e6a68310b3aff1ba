#include "engine/run/prune.h"

#include <exception>
#include <limits>
#include <map>
#include <set>
#include <system_error>
#include <unordered_set>
#include <utility>

#include "engine/catalogue/database.h"
#include "engine/run/abandoned_copies.h"
#include "engine/run/backup_root_lock.h"
#include "engine/run/empty_backup_folders.h"
#include "engine/run/prune_journal.h"
#include "engine/run/retention_rule.h"
#include "engine/run/stored_folders.h"
#include "engine/run/version_copies.h"
#include "platform/path_text.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;

struct PrunePlan {
    std::vector<PrunedVersion> versions;
    std::vector<std::int64_t> version_ids;
    // The copy files of those versions that no other version names.
    std::vector<fs::path> copies;
};

PrunePlan plan_prune(BackupDatabase& db, const StoredFolders& folders, const RetentionRule& rule) {
    PrunePlan plan;
    std::set<fs::path> their_copies;
    db.visit_versions_for_retention([&](const RetentionCandidate& version) {
        if (!may_remove(version, rule)) {
            return;
        }
        plan.versions.push_back({version.version_id, version.relative_path,
                                 version.source_directory, version.backup_date,
                                 version.session_started_at, version.file_size_bytes});
        plan.version_ids.push_back(version.version_id);
        const auto copy = version_copy_path(folders, version.backup_folder, version.relative_path);
        // A copy outside every dated folder is no copy of ours to delete.
        if (copy && lies_in_dated_folder(copy->lexically_relative(folders.backup_root()))) {
            their_copies.insert(*copy);
        }
    });
    const std::vector<fs::path> candidates(their_copies.begin(), their_copies.end());
    const std::unordered_set<std::int64_t> leaving(plan.version_ids.begin(),
                                                   plan.version_ids.end());
    const auto named = named_copies(db, folders, candidates, leaving);
    for (const fs::path& copy : candidates) {
        if (!named.contains(copy)) {
            plan.copies.push_back(copy);
        }
    }
    return plan;
}

// The space a copy file gives back when its name goes: none while another
// name (a hard link) keeps its bytes, none when it is not there.
std::optional<std::uint64_t> bytes_given_back(const fs::path& copy) {
    std::error_code error;
    if (!fs::is_regular_file(fs::symlink_status(copy, error))) {
        return std::nullopt;
    }
    const auto links = fs::hard_link_count(copy, error);
    const auto size = error ? 0 : fs::file_size(copy, error);
    return error || links != 1 ? 0 : size;
}

struct JournalFinish {
    bool present = false;
    bool ok = true;
    std::size_t listed = 0;
    std::size_t deleted = 0;
    std::uint64_t bytes_freed = 0;
    std::size_t folders_removed = 0;
    std::vector<fs::path> left;  // listed copies that are still there
    std::string error;
};

// Deletes the copies the journal lists that no version names, the folders
// that leaves without a copy, then the journal. Catalogue errors travel.
JournalFinish finish_journal(BackupDatabase& db, const StoredFolders& folders,
                             spdlog::logger& logger) {
    JournalFinish finish;
    const fs::path& root = folders.backup_root();
    const PruneJournalState state = read_prune_journal(root);
    if (!state.present) {
        return finish;
    }
    finish.present = true;
    const std::string journal_text = platform::path_to_utf8(prune_journal_path(root));
    if (!state.journal) {
        finish.ok = false;
        finish.error = "the prune journal " + journal_text + " cannot be finished: " + state.error +
                       "; the copy files it lists may have lost their versions. Remove it by "
                       "hand to prune again";
        logger.error("{}", finish.error);
        return finish;
    }
    if (state.journal->entries_refused > 0) {
        logger.warn("Ignored {} entr(ies) of the prune journal {} that name no copy file",
                    state.journal->entries_refused, journal_text);
    }
    const std::vector<fs::path>& listed = state.journal->copies;
    finish.listed = listed.size();
    // A copy still named: the transaction that was to remove its versions
    // never committed.
    const auto named = named_copies(db, folders, listed);
    std::vector<fs::path> emptied;
    for (const fs::path& copy : listed) {
        if (named.contains(copy)) {
            continue;
        }
        emptied.push_back(copy.parent_path());
        const auto freed = bytes_given_back(copy);
        if (!freed) {
            std::error_code error;
            if (fs::exists(fs::symlink_status(copy, error))) {
                logger.warn("Left {} in place: it is not a copy file",
                            platform::path_to_utf8(copy));
            }
            continue;
        }
        if (!lies_below_backup_root(copy.parent_path(), root)) {
            logger.warn("Skipped the deletion of {}: it is not below the backup root {}",
                        platform::path_to_utf8(copy), platform::path_to_utf8(root));
            continue;
        }
        std::error_code error;
        if (fs::remove(copy, error)) {
            ++finish.deleted;
            finish.bytes_freed += *freed;
            logger.debug("Deleted the copy {}", platform::path_to_utf8(copy));
        } else if (error) {
            logger.warn("Cannot delete the copy {}: {}", platform::path_to_utf8(copy),
                        error.message());
            finish.left.push_back(copy);
        }
    }
    finish.folders_removed = remove_emptied_folders(db, folders, emptied, logger);
    if (!finish.left.empty()) {
        finish.ok = false;
        finish.error = std::to_string(finish.left.size()) +
                       " copy file(s) could not be deleted; the prune journal " + journal_text +
                       " keeps them for the next prune or backup run";
        logger.warn("{}", finish.error);
        return finish;
    }
    std::error_code error;
    if (!remove_prune_journal(root, error)) {
        finish.ok = false;
        finish.error = "cannot remove the prune journal " + journal_text + ": " + error.message();
        logger.error("{}", finish.error);
    }
    return finish;
}

// The dated folders of sessions that all started more than the rule's days
// ago: those that hold no copy any more go too.
std::vector<fs::path> aged_dated_folders(BackupDatabase& db, const StoredFolders& folders,
                                         const RetentionRule& rule) {
    std::map<fs::path, bool> all_aged;
    for (const BackupSession& session : db.get_backup_sessions(std::numeric_limits<int>::max())) {
        const auto folder = folders.current(session.backup_folder);
        if (!folder) {
            continue;
        }
        const bool aged = is_older_than(session.created_at, rule);
        const auto [entry, added] = all_aged.emplace(*folder, aged);
        if (!added) {
            entry->second = entry->second && aged;
        }
    }
    std::vector<fs::path> aged;
    for (const auto& [folder, is_aged] : all_aged) {
        if (is_aged) {
            aged.push_back(folder);
        }
    }
    return aged;
}

void log_finished_journal(const JournalFinish& finish, spdlog::logger& logger) {
    if (finish.present) {
        logger.info(
            "Finished the prune cut off earlier: deleted {} of the {} copy file(s) its journal "
            "listed, {} freed",
            finish.deleted, finish.listed, format_bytes(static_cast<double>(finish.bytes_freed)));
    }
}

// Steps 2 to 4, the lock held.
void prune_locked(BackupDatabase& db, const fs::path& given_root, const PruneOptions& options,
                  PruneResult& result, spdlog::logger& logger) {
    const StoredFolders folders(db, given_root);
    const fs::path& backup_root = folders.backup_root();  // lexically normal
    const RetentionRule rule{*options.older_than_days, options.include_deleted, options.now};
    std::vector<fs::path> left_earlier;
    if (options.dry_run) {
        if (read_prune_journal(backup_root).present) {
            logger.info(
                "A prune cut off earlier left its journal {}; the next prune or backup "
                "run finishes it",
                platform::path_to_utf8(prune_journal_path(backup_root)));
        }
    } else {
        JournalFinish earlier = finish_journal(db, folders, logger);
        log_finished_journal(earlier, logger);
        if (!earlier.ok && earlier.left.empty()) {
            result.error = earlier.error;
            return;
        }
        left_earlier = std::move(earlier.left);
    }
    if (options.cancel.requested()) {
        result.outcome = PruneOutcome::cancelled;
        return;
    }

    PrunePlan plan = plan_prune(db, folders, rule);
    result.versions = std::move(plan.versions);
    for (const PrunedVersion& version : result.versions) {
        logger.debug("Version {} of {} from {}, backed up {}", version.version_id,
                     version.relative_path, version.source_directory, version.backup_date);
    }
    if (options.dry_run) {
        for (const fs::path& copy : plan.copies) {
            if (const auto freed = bytes_given_back(copy)) {
                ++result.copies_deleted;
                result.bytes_freed += *freed;
            }
        }
        logger.info(
            "Dry run: {} version(s) would be removed, {} copy file(s) deleted, {} freed; nothing "
            "was changed",
            result.versions.size(), result.copies_deleted,
            format_bytes(static_cast<double>(result.bytes_freed)));
        result.outcome = PruneOutcome::completed;
        return;
    }
    if (options.cancel.requested()) {
        result.versions.clear();
        result.outcome = PruneOutcome::cancelled;
        return;
    }

    if (!result.versions.empty()) {
        std::vector<fs::path> listed;
        for (const auto* group : {&left_earlier, &plan.copies}) {
            for (const fs::path& copy : *group) {
                listed.push_back(copy.lexically_relative(backup_root));
            }
        }
        db.remove_versions(plan.version_ids, [&] { write_prune_journal(backup_root, listed); });
        logger.info("Removed {} version(s) older than {} day(s) from the catalogue",
                    result.versions.size(), rule.older_than_days);
        const JournalFinish finish = finish_journal(db, folders, logger);
        result.copies_deleted = finish.deleted;
        result.bytes_freed = finish.bytes_freed;
        result.copies_left = finish.left.size();
        result.folders_removed = finish.folders_removed;
        logger.info("Deleted {} copy file(s), {} freed", finish.deleted,
                    format_bytes(static_cast<double>(finish.bytes_freed)));
        if (!finish.ok) {
            result.error = finish.error;
            return;
        }
    } else {
        logger.info(
            "Nothing to remove: no version older than {} day(s) was replaced, or deleted long "
            "enough ago",
            rule.older_than_days);
    }
    result.folders_removed +=
        remove_empty_dated_folders(db, folders, aged_dated_folders(db, folders, rule), logger);
    if (result.folders_removed > 0) {
        logger.info("Removed {} empty backup folder(s)", result.folders_removed);
    }
    result.outcome = PruneOutcome::completed;
}

}  // namespace

PruneResult prune_with_lock_held(BackupDatabase& db, const BackupRootLock& held,
                                 const fs::path& backup_root, const PruneOptions& options,
                                 spdlog::logger& logger) {
    PruneResult result;
    if (!held.is_held()) {
        result.error = "the backup root's lock is not held";
        logger.error("Prune failed: {}", result.error);
        return result;
    }
    if (!options.older_than_days) {
        result.outcome = PruneOutcome::completed;
        return result;
    }
    try {
        prune_locked(db, backup_root, options, result, logger);
    } catch (const std::exception& error) {
        result.outcome = PruneOutcome::failed;
        result.error = error.what();
    }
    switch (result.outcome) {
        case PruneOutcome::completed:
            logger.info("=== Prune Complete ===");
            break;
        case PruneOutcome::cancelled:
            logger.warn("Prune cancelled; nothing was removed");
            break;
        case PruneOutcome::backup_running:
        case PruneOutcome::failed:
            logger.error("Prune failed: {}", result.error);
            break;
    }
    return result;
}

PruneResult prune_backup_root(BackupDatabase& db, const fs::path& backup_root,
                              const PruneOptions& options, spdlog::logger& logger) {
    PruneResult result;
    if (!options.older_than_days) {
        logger.info("Retention is off: every version is kept");
        result.outcome = PruneOutcome::completed;
        return result;
    }
    logger.info("=== Starting prune{}: versions older than {} day(s) ===",
                options.dry_run ? " (dry run)" : "", *options.older_than_days);
    logger.info("Backup root: {}", platform::path_to_utf8(backup_root));
    BackupRootLock lock;
    switch (lock.try_acquire(backup_root)) {
        case BackupRootLock::Outcome::acquired:
            return prune_with_lock_held(db, lock, backup_root, options, logger);
        case BackupRootLock::Outcome::held_by_another_run:
            result.outcome = PruneOutcome::backup_running;
            result.error = "a backup is running on this backup root";
            logger.error("A backup is running on this backup root, so nothing was pruned: {}",
                         platform::path_to_utf8(backup_root));
            return result;
        case BackupRootLock::Outcome::failed:
            break;
    }
    result.error = "cannot lock the backup root: " + lock.error();
    logger.error("Cannot lock the backup root {}: {}", platform::path_to_utf8(backup_root),
                 lock.error());
    return result;
}

bool finish_unfinished_prune(BackupDatabase& db, const fs::path& backup_root,
                             spdlog::logger& logger) {
    try {
        const StoredFolders folders(db, backup_root);
        const JournalFinish finish = finish_journal(db, folders, logger);
        log_finished_journal(finish, logger);
        return finish.ok;
    } catch (const std::exception& error) {
        logger.error("Cannot finish the prune cut off earlier: {}", error.what());
        return false;
    }
}

}  // namespace kestrova
