#include "engine/run/catalogue_rebuild.h"

#include <array>
#include <atomic>
#include <chrono>
#include <ctime>
#include <map>
#include <set>
#include <stdexcept>
#include <system_error>

#include "engine/catalogue/database.h"
#include "engine/catalogue/dated_folders.h"
#include "engine/copy/ordered_work.h"
#include "engine/copy/whole_file_digest.h"
#include "engine/logging.h"
#include "engine/run/local_moment.h"
#include "engine/run/rebuild_plan.h"
#include "engine/run/root_task_lock.h"
#include "engine/scan/modified_time.h"
#include "platform/durability.h"
#include "platform/file_system.h"

namespace kestrova {

namespace {

namespace fs = std::filesystem;

constexpr std::chrono::milliseconds kProgressEvery{200};
constexpr std::string_view kRebuildingSuffix = ".rebuilding";
constexpr std::string_view kCoarseTimesNote =
    "Modification times were read from the copies: where the backup drive keeps coarser times "
    "than the source folder (FAT keeps two seconds), the first backup after this rebuild copies "
    "such files again";

// SQLite's companions of a catalogue file, which move with it.
constexpr std::array<std::string_view, 3> kCompanionSuffixes = {"-journal", "-wal", "-shm"};

fs::path with_suffix(fs::path file, std::string_view suffix) {
    file += platform::path_from_utf8(suffix);
    return file;
}

bool exists_here(const fs::path& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

// "YYYYMMDD-HHMMSSZ", the time in UTC.
std::string utc_stamp() {
    std::string stamp;
    for (const char c : utc_text(static_cast<std::int64_t>(std::time(nullptr)))) {
        if (c == ' ') {
            stamp += '-';
        } else if (c != '-' && c != ':') {
            stamp += c;
        }
    }
    return stamp + "Z";
}

// A name beside the catalogue that nothing holds yet.
fs::path kept_catalogue_name(const fs::path& catalogue) {
    const fs::path stem = with_suffix(catalogue, std::string(kKeptCatalogueInfix) + utc_stamp());
    fs::path name = stem;
    for (int n = 2; exists_here(name) || exists_here(with_suffix(name, "-journal")); ++n) {
        name = with_suffix(stem, "-" + std::to_string(n));
    }
    return name;
}

// Moves the file and its companions from `from` to `to`.
void move_catalogue(const fs::path& from, const fs::path& to) {
    for (const std::string_view suffix : kCompanionSuffixes) {
        if (exists_here(with_suffix(from, suffix))) {
            fs::rename(with_suffix(from, suffix), with_suffix(to, suffix));
        }
    }
    fs::rename(from, to);
}

// What a cut-off rebuild left: its own unfinished file, never the catalogue.
void remove_unfinished(const fs::path& rebuilding) {
    for (const std::string_view suffix : kCompanionSuffixes) {
        fs::remove(with_suffix(rebuilding, suffix));
    }
    fs::remove(rebuilding);
}

const char* state_text(CatalogueState state) {
    switch (state) {
        case CatalogueState::missing:
            return "missing";
        case CatalogueState::empty:
            return "empty";
        case CatalogueState::damaged:
            return "damaged";
        case CatalogueState::sound:
            break;
    }
    return "sound";
}

RebuiltCatalogue catalogue_of(const RebuildPlan& plan,
                              const std::vector<std::optional<std::string>>& digests,
                              std::optional<std::string> catalogue_id) {
    RebuiltCatalogue rebuilt;
    rebuilt.catalogue_id = std::move(catalogue_id);
    std::map<std::int64_t, std::size_t> index_of;
    for (const PlannedSession& session : plan.sessions) {
        index_of[session.id] = rebuilt.sessions.size();
        rebuilt.sessions.push_back({session.id, session.backup_date,
                                    platform::path_to_utf8(session.dated_folder),
                                    session.source_directory, utc_text(session.started), 0, 0});
    }
    ModifiedTimeFormatter formatter;
    for (std::size_t i = 0; i < plan.copies.size(); ++i) {
        const PlannedCopy& copy = plan.copies[i];
        RebuiltSession& session = rebuilt.sessions[index_of.at(copy.session_id)];
        ++session.files_added;
        session.total_size_bytes += copy.status.size;
        const auto seconds = copy.status.modified_seconds;
        const auto nanoseconds = copy.status.modified_nanoseconds;
        rebuilt.versions.push_back({copy.session_id, copy.relative_path,
                                    platform::path_to_utf8(copy.copy_folder), copy.status.size,
                                    formatter.format(seconds, nanoseconds).value_or(""),
                                    exact_modified_ns(seconds, nanoseconds), digests[i]});
    }
    return rebuilt;
}

}  // namespace

std::vector<std::string> report_lines(const RebuildReport& report) {
    switch (report.outcome) {
        case RebuildOutcome::catalogue_sound:
            return {"The catalogue is sound; nothing was rebuilt"};
        case RebuildOutcome::no_dated_folders:
            return {"The backup root holds no dated backup folders; nothing was rebuilt"};
        case RebuildOutcome::backup_running:
            return {"A backup is running on this backup root; nothing was rebuilt"};
        case RebuildOutcome::cannot_lock:
            return {"Cannot lock the backup root: " + report.error};
        case RebuildOutcome::cancelled:
            return {"Rebuild cancelled; nothing was changed"};
        case RebuildOutcome::rebuilt:
            break;
    }
    std::vector<std::string> lines;
    lines.push_back("Rebuilt the catalogue (it was " + std::string(state_text(report.found)) +
                    "): " + std::to_string(report.sessions) + " sessions (" +
                    std::to_string(report.sessions_without_marker) + " without a marker), " +
                    std::to_string(report.files) + " files, " + std::to_string(report.versions) +
                    " versions (" + std::to_string(report.versions_without_digest) +
                    " without a digest); " + format_bytes(static_cast<double>(report.bytes_read)) +
                    " read");
    if (report.kept_catalogue) {
        lines.push_back("The old catalogue was kept as " +
                        platform::path_to_utf8(*report.kept_catalogue));
    }
    lines.push_back(report.identity_kept
                        ? "The backup set kept its identity " + report.catalogue_id
                        : "The rebuilt catalogue has a new identity " + report.catalogue_id +
                              ": the application asks before it uses this backup root");
    return lines;
}

RebuildReport rebuild_catalogue(const fs::path& backup_root, const RebuildOptions& options) {
    RebuildReport report;
    const auto logger = logging::get(logging::kEngineLogger);
    const fs::path root = platform::resolved_absolute(backup_root);
    logger->info("=== Rebuilding the catalogue of {} ===", platform::path_to_utf8(root));
    // An empty folder may be an unplugged drive's mount point: there is
    // nothing to rebuild from, and nothing may be written there, not even
    // the lock file. Asked again once the lock is held.
    const auto no_dated_folders = [&] {
        if (holds_dated_folders(root)) {
            return false;
        }
        report.outcome = RebuildOutcome::no_dated_folders;
        logger->error("{} holds no dated backup folders; nothing was rebuilt",
                      platform::path_to_utf8(root));
        return true;
    };
    if (no_dated_folders()) {
        return report;
    }
    BackupRootLock lock;
    switch (lock_root_for_task(lock, root, *logger)) {
        case BackupRootLock::Outcome::acquired:
            break;
        case BackupRootLock::Outcome::held_by_another_run:
            report.outcome = RebuildOutcome::backup_running;
            return report;
        case BackupRootLock::Outcome::failed:
            report.outcome = RebuildOutcome::cannot_lock;
            report.error = lock.error();
            return report;
    }
    if (no_dated_folders()) {
        return report;
    }
    const fs::path catalogue = catalogue_path(root);
    const CatalogueProbe probe = probe_catalogue(catalogue);
    report.found = probe.state;
    report.problem = probe.problem;
    if (probe.state == CatalogueState::sound) {
        report.outcome = RebuildOutcome::catalogue_sound;
        logger->info("The catalogue {} is sound; nothing was rebuilt",
                     platform::path_to_utf8(catalogue));
        return report;
    }
    logger->warn("The catalogue {} is {}{}; rebuilding it from the dated folders",
                 platform::path_to_utf8(catalogue), state_text(probe.state),
                 probe.problem.empty() ? std::string() : " (" + probe.problem + ")");

    RebuildPlan plan = plan_rebuild(root);
    plan.notes.emplace_back(kCoarseTimesNote);
    for (const std::string& note : plan.notes) {
        logger->warn("{}", note);
    }
    report.notes = plan.notes;

    std::uint64_t bytes_to_read = 0;
    for (const PlannedCopy& copy : plan.copies) {
        bytes_to_read += static_cast<std::uint64_t>(copy.status.size);
    }
    SharedProgress progress(options.progress, plan.copies.size(), bytes_to_read);
    progress.report();
    std::vector<std::optional<std::string>> digests(plan.copies.size());
    bool cancelled = false;
    run_in_order<WholeFileDigest>(
        plan.copies.size(), options.threads,
        [&](std::size_t index) {
            return digest_whole_file(plan.copies[index].file, options.cancel,
                                     [&](std::uint64_t bytes) { progress.add_bytes(bytes); });
        },
        [&](std::size_t index, WholeFileDigest& digest) {
            report.bytes_read += digest.bytes_read;
            cancelled = cancelled || digest.cancelled;
            progress.file_done();
            if (!digest.md5 && !digest.cancelled) {
                ++report.versions_without_digest;
                logger->warn("Cannot read the copy {}: {}; its version has no digest",
                             platform::path_to_utf8(plan.copies[index].file), digest.error);
            }
            digests[index] = std::move(digest.md5);
        },
        [&progress] { progress.report(); }, kProgressEvery);
    progress.report();
    if (cancelled || options.cancel.requested()) {
        report.outcome = RebuildOutcome::cancelled;
        logger->warn("Rebuild cancelled; nothing was changed");
        return report;
    }

    // Written beside the catalogue, so that the old file stays in its place
    // until the new one is complete and on disk.
    const fs::path rebuilding = with_suffix(catalogue, kRebuildingSuffix);
    remove_unfinished(rebuilding);
    report.identity_kept = probe.catalogue_id.has_value();
    {
        DatabaseOptions database_options;
        database_options.allow_new_beside_backups = true;
        BackupDatabase db(rebuilding, database_options);
        db.record_rebuilt_catalogue(catalogue_of(plan, digests, probe.catalogue_id));
        report.catalogue_id = db.catalogue_id();
    }
    if (const auto flushed = platform::flush_file_system(rebuilding); !flushed.ok) {
        throw std::runtime_error("Cannot flush the rebuilt catalogue to disk: " + flushed.error);
    }
    if (exists_here(catalogue)) {
        report.kept_catalogue = kept_catalogue_name(catalogue);
        move_catalogue(catalogue, *report.kept_catalogue);
        logger->info("The old catalogue was kept as {}",
                     platform::path_to_utf8(*report.kept_catalogue));
    }
    move_catalogue(rebuilding, catalogue);

    std::map<std::int64_t, std::string> source_of;
    for (const PlannedSession& session : plan.sessions) {
        source_of[session.id] = session.source_directory;
        report.sessions_without_marker += session.has_marker ? 0 : 1;
    }
    std::set<std::pair<std::string, std::string>> distinct;
    for (const PlannedCopy& copy : plan.copies) {
        distinct.emplace(source_of[copy.session_id], copy.relative_path);
    }
    report.sessions = plan.sessions.size();
    report.files = distinct.size();
    report.versions = plan.copies.size();
    for (const std::string& line : report_lines(report)) {
        logger->info("{}", line);
    }
    return report;
}

}  // namespace kestrova
