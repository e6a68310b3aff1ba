// Steps 7 and 8 of the backup run (see backup_run.cpp): the copies of the
// new and modified files, and the recording of their versions.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/catalogue/database.h"
#include "engine/copy/background_flush.h"
#include "engine/copy/builtin_copy.h"
#include "engine/copy/digest_pipeline.h"
#include "engine/copy/folders_below.h"
#include "engine/copy/mirror_tool.h"
#include "engine/progress_markers.h"
#include "engine/run/abandoned_copies.h"
#include "engine/run/backup_engine.h"
#include "engine/run/backup_run_steps.h"
#include "engine/run/cancelled_copies.h"
#include "engine/run/copy_placement.h"
#include "engine/run/name_case.h"
#include "engine/run/recording_while_copying.h"
#include "engine/run/same_day_copies.h"
#include "engine/run/session_marker.h"
#include "engine/run/stored_folders.h"
#include "platform/durability.h"
#include "platform/path_text.h"

namespace kestrova {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kIndexingProgressEvery = 100;

// The failed-file error of a file that the mirror tool reported copied but
// did not place.
constexpr std::string_view kCopyMissingError = "Copy missing";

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

// The folders of the copies put apart, each with its marker (the run's own
// copy folder, when it is one of them, has its marker already). A folder
// that cannot be made fails the copies below it, as any missing folder does.
void prepare_apart_folders(const CopyFolderOverrides& overrides, const RunSession& session,
                           spdlog::logger& logger) {
    std::set<fs::path> folders;
    for (const auto& [path, folder] : overrides) {
        if (folder != session.copy_folder) {
            folders.insert(folder);
        }
    }
    for (const auto& folder : folders) {
        if (!create_folders_below(session.dated_folder, folder, FirstLevelAccess::owner_only)) {
            write_session_marker(folder, session.marker, logger);
        }
    }
}

std::vector<std::string> stalled_paths(const std::vector<FailedFileEntry>& failed) {
    std::vector<std::string> paths;
    for (const auto& entry : failed) {
        if (entry.error == kCopyStalledError) {
            paths.push_back(entry.path);
        }
    }
    return paths;
}

// The new, then the modified files, less those whose earlier copy of the
// day could not be kept apart.
std::vector<std::string> paths_to_copy(const Classification& classes,
                                       const std::vector<FailedFileEntry>& not_kept_apart,
                                       std::size_t to_copy) {
    std::unordered_set<std::string> not_kept;
    for (const auto& entry : not_kept_apart) {
        not_kept.insert(entry.path);
    }
    std::vector<std::string> paths;
    paths.reserve(to_copy);
    for (const auto* group : {&classes.new_files, &classes.modified_files}) {
        for (const auto& path : *group) {
            if (!not_kept.contains(path)) {
                paths.push_back(path);
            }
        }
    }
    return paths;
}

// Whether a version of any source folder of the day names the copy at a
// path below the dated folder, under every path the dated folder had:
// nested source folders name one copy in two ways.
std::function<bool(const std::string&)> copy_is_named(BackupDatabase& db,
                                                      const RunSession& session) {
    std::vector<std::string> dated_spellings = db.get_dated_folders_of(session.date);
    dated_spellings.push_back(platform::path_to_utf8(session.dated_folder));
    return [&db, spellings = std::move(dated_spellings)](const std::string& path_below) {
        return db.names_copy_below(spellings, path_below);
    };
}

// Whatever else lies where a copy would go (another source folder's copy, a
// name that differs only by case, a file where a folder is needed) is never
// written over: that copy goes to a folder of its own.
CopyFolderOverrides place_copies_apart(const RunSession& session,
                                       const std::vector<std::string>& copied_paths,
                                       const KeptCopies& kept,
                                       std::function<bool(const std::string&)> is_named,
                                       spdlog::logger& log) {
    CopyPlacementRequest placement{session.dated_folder, session.source_path,
                                   session.id,           copied_paths,
                                   &kept.kept_paths,     folder_ignores_case(session.copy_folder),
                                   std::move(is_named),  session.nested_copy_folders,
                                   session.copies_apart};
    return place_copies(placement, log);
}

// Removes the copies that lie at the places of the files about to be
// copied: the mirror tool leaves one that it takes for the same file (by
// size and time, to its own precision) as it is, and the run would record
// it as the new copy. None of them is a copy a version names: those go
// apart, and the tool is not used then; a kept earlier copy of the day has
// its own name by now. Answers false when one could not be removed.
bool clear_places_for_the_tool(const fs::path& copy_folder, const std::vector<std::string>& paths,
                               spdlog::logger& log) {
    for (const std::string& path : paths) {
        const fs::path copy = copy_folder / platform::path_from_utf8(path);
        std::error_code error;
        if (!fs::is_regular_file(fs::symlink_status(copy, error))) {
            continue;
        }
        if (!fs::remove(copy, error) && error) {
            log.warn("Cannot remove {}, a copy that no version names: {}",
                     platform::path_to_utf8(copy), error.message());
            return false;
        }
    }
    return true;
}

// A version's entry as the scan saw the file, its copy where the run put it;
// the copy's own size and digest come later (take_digest_into()).
FileEntry scanned_entry(const RunSession& session, const RunCopies& copies, const std::string& path,
                        const ScanEntry& scanned) {
    const auto apart = copies.copy_folder_overrides.find(path);
    // The scanned time: a file rewritten after the scan then differs from
    // its version and is copied again.
    return {path,
            apart == copies.copy_folder_overrides.end() ? session.copy_folder_text
                                                        : platform::path_to_utf8(apart->second),
            scanned.size,
            scanned.modified,
            std::nullopt,
            scanned.modified_ns};
}

// What was recorded while copying: the first copies in the order reported.
void take_recorded(RecordingWhileCopying::Recorded recorded, RunCopies& copies,
                   spdlog::logger& log) {
    for (std::size_t i = 0; i < recorded.count; ++i) {
        copies.in_place.at(copies.copied_in_order[i]).recorded = true;
    }
    copies.recorded_while_copying = recorded.count;
    copies.recorded_messages = std::move(recorded.messages);
    if (!recorded.error.empty()) {
        log.warn("Cannot record versions while copying: {}", recorded.error);
    }
}

platform::FlushResult flush_copies(const BackupRunOptions& options, const fs::path& folder) {
    return options.flush_copies ? options.flush_copies(folder)
                                : platform::flush_file_system(folder);
}

}  // namespace

// Step 7: the day's earlier copies that the copies would overwrite kept
// apart, then the new and modified files copied.
RunCopies BackupEngine::copy_changed_files(const RunSession& session, const SortedScan& sorted,
                                           const StoredFolders& stored_folders,
                                           DigestPipeline& digests) {
    spdlog::logger& log = *logger_;
    const Classification& classes = sorted.classes;
    RunCopies copies;
    const std::size_t to_copy = classes.new_files.size() + classes.modified_files.size();
    if (to_copy == 0) {
        log.info("No files to copy (no changes detected)");
    } else {
        log.info("Copying changed files...");
        // A copy of the day that a version names is kept apart before
        // anything writes over it. New files have no versions.
        const auto is_named = copy_is_named(*db_, session);
        const KeptCopies kept =
            keep_earlier_copies_of_the_day(*db_,
                                           {session.dated_folder, session.source_path,
                                            classes.modified_files, &stored_folders, is_named},
                                           run_options_, log);
        copies.failed_in_run = kept.not_kept;
        copies.copied_paths = paths_to_copy(classes, kept.not_kept, to_copy);
        copies.copy_folder_overrides =
            place_copies_apart(session, copies.copied_paths, kept, is_named, log);
        prepare_apart_folders(copies.copy_folder_overrides, session, log);
        if (run_options_.use_mirror_tool) {
            log.info("DEBUG: use_robocopy={}, will attempt robocopy", "True");
            copy_with_mirror_tool(session, kept.not_kept.empty() && !kept.shared_names_left,
                                  to_copy, copies);
        }
        if (!copies.mirror_tool_completed && !copies.mirror_tool_cancelled) {
            copy_with_builtin_copy(session, sorted.scan, copies, digests);
        }
    }
    copies.cancelled =
        copies.cancelled || copies.mirror_tool_cancelled || run_options_.cancel.requested();
    digests.widen_to(run_options_.digest_threads_after_copies);
    return copies;
}

// The mirror tool copies the whole tree to its usual places and writes in
// place: only when no copy goes apart and every earlier copy of the day it
// would write over is kept apart (`earlier_copies_apart`).
void BackupEngine::copy_with_mirror_tool(const RunSession& session, bool earlier_copies_apart,
                                         std::size_t to_copy, RunCopies& copies) {
    spdlog::logger& log = *logger_;
    if (!copies.copy_folder_overrides.empty()) {
        log.warn(
            "Robocopy not used: some copies of this run go apart from their usual place, using "
            "Builtin fallback");
        return;
    }
    if (!earlier_copies_apart) {
        log.warn(
            "Robocopy not used: earlier copies of this day could not be kept apart, using "
            "Builtin fallback");
        return;
    }
    if (!clear_places_for_the_tool(session.copy_folder, copies.copied_paths, log)) {
        log.warn(
            "Robocopy not used: a copy that no version names could not be removed from where a "
            "copy goes, using Builtin fallback");
        return;
    }
    MirrorToolRequest mirror;
    mirror.source_folder = source_dir_;
    mirror.source_copy_folder = session.copy_folder;
    mirror.backup_root = backup_root_;
    mirror.run_date = session.date;
    mirror.patterns = exclude_patterns();
    mirror.files_to_copy = to_copy;
    mirror.cancel = run_options_.cancel;
    const MirrorToolOutcome outcome = run_mirror_tool(mirror, log, run_options_.mirror_tool_limits);
    copies.mirror_tool_completed = outcome == MirrorToolOutcome::completed;
    copies.mirror_tool_cancelled = outcome == MirrorToolOutcome::cancelled;
}

// The built-in copy, which hands each copy in place to the digests and
// counts the bytes by the sizes the scan found. The copies are flushed once
// a second meanwhile, and the versions of those flushed recorded.
void BackupEngine::copy_with_builtin_copy(const RunSession& session, const ScanMap& scan,
                                          RunCopies& copies, DigestPipeline& digests) {
    BuiltinCopyRequest request;
    request.source_folder = source_dir_;
    request.copy_folder = session.copy_folder;
    request.relative_paths = copies.copied_paths;
    request.file_sizes.reserve(copies.copied_paths.size());
    for (const std::string& path : copies.copied_paths) {
        request.file_sizes.push_back(static_cast<std::uint64_t>(scan.find(path)->size));
    }
    request.copy_folder_overrides = copies.copy_folder_overrides;
    if (!copies.copy_folder_overrides.empty()) {
        // The folders put apart lie beside the copy folder.
        request.folders_made_below = session.dated_folder;
    }
    if (file_progress_callback_) {
        request.file_progress = file_progress_callback_;
    }
    RecordingWhileCopying recording(db_->db_path(), db_->options(), session.id, digests,
                                    run_options_.cancel);
    BuiltinCopyOutcome copy;
    {
        const BackgroundFlush flush_while_copying(
            session.copy_folder, run_options_.flush_while_copying_every, run_options_.flush_copies,
            [&recording](std::uint64_t flush_number) { recording.flushed(flush_number); });
        request.on_copied = [&](const std::string& relative_path, const fs::path& in_place) {
            const std::size_t ticket = digests.submit(in_place);
            copies.in_place.emplace(relative_path, CopyInPlace{ticket});
            copies.copied_in_order.push_back(relative_path);
            recording.copy_in_place(
                scanned_entry(session, copies, relative_path, *scan.find(relative_path)), ticket,
                flush_while_copying.flushes_begun());
        };
        copy = run_builtin_copy(request, run_options_, *logger_);
    }
    take_recorded(recording.finish(), copies, *logger_);
    copies.failed_in_run.insert(copies.failed_in_run.end(), copy.failed.begin(), copy.failed.end());
    copies.cancelled = copy.cancelled;
    copies.unfinished = std::move(copy.unfinished);
}

// Step 8, first half: the files whose versions are recorded, each with its
// digest under way. After a cancel only the copies that are whole; a copy
// that the mirror tool did not place counts as failed.
std::vector<std::string> BackupEngine::files_to_record(const RunSession& session,
                                                       const SortedScan& sorted, RunCopies& copies,
                                                       DigestPipeline& digests) {
    spdlog::logger& log = *logger_;
    const fs::path& copy_folder = session.copy_folder;
    log.info("Updating file index...");
    std::vector<std::string> indexed;
    if (copies.mirror_tool_cancelled) {
        indexed = keep_whole_tool_copies(copy_folder, copies.copied_paths, sorted.scan, log);
        for (const auto& path : indexed) {
            copies.in_place.emplace(
                path, CopyInPlace{digests.submit(copy_folder / platform::path_from_utf8(path))});
        }
    } else if (copies.cancelled && !copies.mirror_tool_completed) {
        indexed = std::move(copies.copied_in_order);
    } else {
        indexed = files_to_index(sorted.classes, copies.failed_in_run);
    }
    if (copies.mirror_tool_completed) {
        // The tool reports no single file: a copy it did not place counts
        // as failed, like a failed built-in copy.
        std::vector<std::string> present;
        present.reserve(indexed.size());
        for (auto& path : indexed) {
            std::error_code error;
            if (fs::exists(copy_folder / platform::path_from_utf8(path), error)) {
                present.push_back(std::move(path));
            } else {
                copies.failed_in_run.push_back({path, std::string(kCopyMissingError)});
            }
        }
        indexed = std::move(present);
        for (const auto& path : indexed) {
            copies.in_place.emplace(
                path, CopyInPlace{digests.submit(copy_folder / platform::path_from_utf8(path))});
        }
    }
    return indexed;
}

// Step 8, second half: a version for each copy, those recorded while
// copying counted in their place; the rest flushed to disk and recorded.
// Answers how many were recorded.
std::size_t BackupEngine::record_versions(const RunSession& session, const ScanMap& scan,
                                          const std::vector<std::string>& indexed,
                                          const RunCopies& copies, DigestPipeline& digests) {
    spdlog::logger& log = *logger_;
    if (indexed.empty()) {
        log.info("No files to index (all files unchanged)");
        return 0;
    }
    const auto log_held = [&log](const std::vector<HeldMessage>& messages) {
        for (const auto& message : messages) {
            log.log(message.level, "{}", message.text);
        }
    };
    std::vector<FileEntry> entries;
    entries.reserve(indexed.size() - std::min(indexed.size(), copies.recorded_while_copying));
    const std::size_t total = indexed.size();
    for (std::size_t count = 1; const auto& path : indexed) {
        const CopyInPlace& copy = copies.in_place.at(path);
        if (copy.recorded) {
            if (const auto held = copies.recorded_messages.find(path);
                held != copies.recorded_messages.end()) {
                log_held(held->second);
            }
        } else {
            DigestOutcome outcome = digests.take(copy.digest_ticket);
            log_held(outcome.messages);
            entries.push_back(scanned_entry(session, copies, path, *scan.find(path)));
            take_digest_into(entries.back(), outcome);
        }
        if (count % kIndexingProgressEvery == 0 || count == total) {
            log.info("{}{}/{}:{}", progress::kIndexMarker, count, total,
                     progress::percent_of(count, total));
        }
        ++count;
    }
    if (!entries.empty()) {
        // The versions about to be committed must not reach the disk before
        // the copies they point to.
        const auto flushed = flush_copies(run_options_, session.copy_folder);
        if (!flushed.ok) {
            throw std::runtime_error("Cannot flush the backup copies to disk: " + flushed.error);
        }
        // A commit a second: each commit waits for the disk a few times, and
        // the copies are all on it by now. After a cancel the copies are
        // recorded in one commit, so that the run ends at once; a cancel
        // during the recording hurries the rest.
        if (copies.cancelled) {
            db_->batch_add_files(entries, session.id);
        } else {
            db_->batch_add_files_timed(entries, session.id, run_options_.record_commit_every,
                                       [this] { return run_options_.cancel.requested(); });
        }
    }
    log.info("Indexed {} files with incremental commits (power-failure safe)", total);
    return total;
}

// Step 8, last: a stalled copy's thread never renames its temporary file
// into place; where the thread is still stuck, the file would stay. A copy
// given up for a cancel removes its own unless it is stuck too.
void BackupEngine::remove_left_behind_copies(const RunSession& session, const RunCopies& copies,
                                             const StoredFolders& stored_folders) {
    std::vector<std::string> left_behind = stalled_paths(copies.failed_in_run);
    left_behind.insert(left_behind.end(), copies.unfinished.begin(), copies.unfinished.end());
    std::map<fs::path, std::vector<std::string>> stalled_by_folder;
    for (auto& path : left_behind) {
        const auto apart = copies.copy_folder_overrides.find(path);
        stalled_by_folder[apart == copies.copy_folder_overrides.end() ? session.copy_folder
                                                                      : apart->second]
            .push_back(std::move(path));
    }
    std::size_t removed = 0;
    for (const auto& [folder, paths] : stalled_by_folder) {
        removed += remove_stalled_copies(*db_, folder, paths, stored_folders, *logger_);
    }
    if (removed > 0) {
        logger_->info("Removed {} unfinished copy file(s) of stalled copies", removed);
    }
}

}  // namespace kestrova
