#include "engine/run/rebuild_plan.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>
#include <set>
#include <system_error>
#include <tuple>

#include "engine/catalogue/dated_folders.h"
#include "engine/copy/stall_guarded_copy.h"
#include "engine/run/copy_placement.h"
#include "engine/run/local_moment.h"
#include "engine/run/name_case.h"
#include "engine/run/prune_journal.h"
#include "engine/run/same_day_copies.h"
#include "engine/run/session_marker.h"

namespace kestrova {

namespace {

namespace fs = std::filesystem;

struct FoundFile {
    fs::path path;
    fs::path below;  // relative to the tree's base
    platform::FileStatus status;
};

// The copies and markers below one folder: a dated folder, or one of its
// folders of kept or put-apart copies.
struct Tree {
    fs::path base;
    std::vector<FoundFile> files;
    std::map<fs::path, std::vector<SessionMarker>> markers;  // by folder below the base
};

bool is_special_folder_name(const std::string& name) {
    return name == kKeptCopiesFolder || name == kApartCopiesFolder;
}

// Walks `base` without following links. `skip_special`: the dated folder
// itself, whose folders of kept and put-apart copies are trees of their own.
// `pruned`: copies that an unfinished prune removed from the catalogue;
// they are left out, or the rebuild would bring their versions back.
Tree collect_tree(const fs::path& base, bool skip_special, const std::set<fs::path>& pruned,
                  std::vector<std::string>& notes) {
    Tree tree;
    tree.base = base;
    std::error_code error;
    fs::recursive_directory_iterator walk(base, fs::directory_options::skip_permission_denied,
                                          error);
    if (error) {
        notes.push_back("Cannot read " + platform::path_to_utf8(base) + ": " + error.message());
        return tree;
    }
    for (const fs::recursive_directory_iterator end; walk != end; walk.increment(error)) {
        if (error) {
            notes.push_back("Cannot read below " + platform::path_to_utf8(base) + ": " +
                            error.message());
            break;
        }
        const fs::path& path = walk->path();
        const std::string name = platform::path_to_utf8(path.filename());
        std::error_code type_error;
        const fs::file_status link_status = walk->symlink_status(type_error);
        if (fs::is_directory(link_status)) {
            if (skip_special && walk.depth() == 0 && is_special_folder_name(name)) {
                walk.disable_recursion_pending();
            }
            continue;
        }
        if (!fs::is_regular_file(link_status) || is_temporary_copy_name(name)) {
            continue;  // links and leftovers of unfinished copies hold no version
        }
        if (!pruned.empty() && pruned.contains(path.lexically_normal())) {
            continue;
        }
        std::error_code status_error;
        const auto status = platform::file_status(path, status_error);
        if (!status) {
            notes.push_back("Cannot read " + platform::path_to_utf8(path) + ": " +
                            status_error.message());
            continue;
        }
        // A run killed while it probed whether the drive ignores case leaves
        // the probe, always empty. An empty source file of that very name
        // would be left out too: a version too few rather than one of
        // content the source never held.
        if (status->size == 0 && is_case_probe_name(name)) {
            continue;
        }
        const fs::path below = path.lexically_relative(base);
        if (name.starts_with(kSessionMarkerPrefix)) {
            if (auto marker = read_session_marker(path)) {
                tree.markers[below.parent_path()].push_back(std::move(*marker));
                continue;
            }
        }
        tree.files.push_back({path, below, *status});
    }
    return tree;
}

// The deepest folder of `markers` that holds `below`, if any.
const fs::path* owner_folder(const std::map<fs::path, std::vector<SessionMarker>>& markers,
                             const fs::path& below) {
    for (fs::path folder = below.parent_path();; folder = folder.parent_path()) {
        const auto found = markers.find(folder);
        if (found != markers.end()) {
            return &found->first;
        }
        if (folder.empty()) {
            return nullptr;
        }
    }
}

// The deepest folder of `markers` that holds `below` and that `passed_over`
// (given the folder and the path below it) does not pass over, if any.
template <typename PassedOver>
const fs::path* owner_folder(const std::map<fs::path, std::vector<SessionMarker>>& markers,
                             const fs::path& below, const PassedOver& passed_over) {
    for (fs::path folder = below.parent_path();; folder = folder.parent_path()) {
        const auto found = markers.find(folder);
        if (found != markers.end() && !passed_over(found->first, found->second)) {
            return &found->first;
        }
        if (folder.empty()) {
            return nullptr;
        }
    }
}

bool starts_with(const fs::path& path, const fs::path& prefix) {
    auto part = path.begin();
    for (const fs::path& prefix_part : prefix) {
        if (part == path.end() || *part != prefix_part) {
            return false;
        }
        ++part;
    }
    return part != path.end();
}

// The longest (or shortest) of `folders` that holds `below`.
std::optional<fs::path> folder_holding(const std::set<fs::path>& folders, const fs::path& below,
                                       bool longest) {
    std::optional<fs::path> best;
    for (const fs::path& folder : folders) {
        if (!starts_with(below, folder)) {
            continue;
        }
        const auto depth = std::distance(folder.begin(), folder.end());
        if (!best || (longest ? depth > std::distance(best->begin(), best->end())
                              : depth < std::distance(best->begin(), best->end()))) {
            best = folder;
        }
    }
    return best;
}

// A marker's copy folder is exact: of nested source folders, the inner one
// holds what lies below it.
std::optional<fs::path> known_copy_folder(const std::set<fs::path>& known, const fs::path& below) {
    return folder_holding(known, below, true);
}

// The copy folders of files no marker names: below the base, each chain
// of folders down to the first that holds a file or more than one folder.
// Files directly in the base belong to no copy folder.
void unmarked_copy_folders(const std::vector<const FoundFile*>& files, const fs::path& folder,
                           std::set<fs::path>& found) {
    std::set<fs::path> children;
    bool holds_file = false;
    for (const FoundFile* file : files) {
        const fs::path rest = file->below.lexically_relative(folder);
        if (std::distance(rest.begin(), rest.end()) <= 1) {
            holds_file = true;
        } else {
            children.insert(folder / *rest.begin());
        }
    }
    if (!folder.empty() && (holds_file || children.size() > 1)) {
        found.insert(folder);
        return;
    }
    for (const fs::path& child : children) {
        std::vector<const FoundFile*> below_child;
        for (const FoundFile* file : files) {
            if (starts_with(file->below, child)) {
                below_child.push_back(file);
            }
        }
        unmarked_copy_folders(below_child, child, found);
    }
}

// The number in "session-<id>" or "session-<id>-<n>".
std::optional<std::int64_t> session_of_folder_name(const std::string& name) {
    constexpr std::string_view kPrefix = "session-";
    if (!name.starts_with(kPrefix)) {
        return std::nullopt;
    }
    std::int64_t id = 0;
    const char* first = name.data() + kPrefix.size();
    const char* last = name.data() + name.size();
    const auto [end, error] = std::from_chars(first, last, id);
    if (error != std::errc() || end == first || (end != last && *end != '-') || id <= 0) {
        return std::nullopt;
    }
    return id;
}

std::vector<fs::path> subfolders(const fs::path& folder) {
    std::vector<fs::path> found;
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        std::error_code type_error;
        if (entry->is_directory(type_error) && !entry->is_symlink(type_error)) {
            found.push_back(entry->path());
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

struct DayTrees {
    std::string day;
    fs::path dated_folder;
    Tree main;
    std::vector<std::pair<std::int64_t, Tree>> kept;   // by the session named
    std::vector<std::pair<std::int64_t, Tree>> apart;  // by the session named
};

class Planner {
public:
    explicit Planner(fs::path root) : root_(std::move(root)) {}

    RebuildPlan plan() {
        learn_pruned_copies();
        for (const fs::path& folder : subfolders(root_)) {
            const std::string day = platform::path_to_utf8(folder.filename());
            if (is_dated_folder_name(day) && start_of_local_day(day)) {
                days_.push_back(collect_day(day, folder));
            }
        }
        for (DayTrees& day : days_) {
            learn_markers(day.day, day.dated_folder, day.main, true);
            for (auto& [id, tree] : day.apart) {
                learn_markers(day.day, day.dated_folder, tree, false);
            }
        }
        // The copy folders of earlier builds, as all days together show them.
        for (const DayTrees& day : days_) {
            add_unmarked_folders(files_without_marker(day.main), unmarked_folders_);
        }
        for (DayTrees& day : days_) {
            place_day(day);
        }
        return finish();
    }

private:
    struct Session {
        PlannedSession planned;
        bool started_known = false;
        std::int64_t newest_copy = 0;  // modification time of its newest copy
    };

    // A prune cut off after its commit left copies whose versions are gone.
    void learn_pruned_copies() {
        const PruneJournalState state = read_prune_journal(root_);
        if (!state.present) {
            return;
        }
        if (!state.journal) {
            plan_.notes.push_back("The journal of an unfinished prune cannot be read (" +
                                  state.error + "): copies it may list are rebuilt as versions");
            return;
        }
        for (const fs::path& copy : state.journal->copies) {
            pruned_.insert(copy.lexically_normal());
        }
        plan_.notes.push_back("Left out " + std::to_string(pruned_.size()) +
                              " copies that an unfinished prune had removed from the catalogue");
    }

    DayTrees collect_day(const std::string& day, const fs::path& folder) {
        DayTrees trees{day, folder, collect_tree(folder, true, pruned_, plan_.notes), {}, {}};
        for (const auto& [special, into] : {std::pair{kKeptCopiesFolder, &trees.kept},
                                            std::pair{kApartCopiesFolder, &trees.apart}}) {
            for (const fs::path& session_folder : subfolders(folder / fs::path(special))) {
                const auto id =
                    session_of_folder_name(platform::path_to_utf8(session_folder.filename()));
                if (!id) {
                    plan_.notes.push_back("Left out " + platform::path_to_utf8(session_folder) +
                                          ": not a session's folder");
                    continue;
                }
                into->emplace_back(*id, collect_tree(session_folder, false, pruned_, plan_.notes));
            }
        }
        return trees;
    }

    // Sessions and their copy folders from the markers. A number used twice
    // with another source folder or day (a catalogue lost before, whose
    // numbers started again) keeps its first marker; the other's copies
    // count as unmarked.
    void learn_markers(const std::string& day, const fs::path& dated_folder, Tree& tree,
                       bool main_tree) {
        for (auto& [folder, markers] : tree.markers) {
            std::vector<SessionMarker> kept;
            for (SessionMarker& marker : markers) {
                const auto found = sessions_.find(marker.session_id);
                if (found != sessions_.end() &&
                    (found->second.planned.source_directory != marker.source_directory ||
                     found->second.planned.backup_date != day)) {
                    plan_.notes.push_back("Session " + std::to_string(marker.session_id) +
                                          " is named by two markers; the one in " +
                                          platform::path_to_utf8(tree.base / folder) +
                                          " was left out");
                    continue;
                }
                if (found == sessions_.end()) {
                    Session session;
                    session.planned = {marker.session_id,       day, dated_folder,
                                       marker.source_directory, 0,   true};
                    if (const auto started = epoch_seconds_of_utc_text(marker.started_at)) {
                        session.planned.started = *started;
                        session.started_known = true;
                    }
                    sessions_.emplace(marker.session_id, std::move(session));
                }
                if (main_tree) {
                    copy_folder_of_session_[marker.session_id] = folder;
                    known_copy_folders_.insert(folder);
                }
                kept.push_back(std::move(marker));
            }
            markers = std::move(kept);
        }
        std::erase_if(tree.markers, [](const auto& entry) { return entry.second.empty(); });
    }

    // A session no marker tells of: kept copies name its number, or (with
    // no number) the copies of an earlier build's dated folder.
    std::int64_t unmarked_session(const std::string& day, const fs::path& dated_folder,
                                  const fs::path& copy_folder, std::optional<std::int64_t> id) {
        // A session named by its number has one source folder, whatever
        // folders its copies lie in.
        const auto key = std::tuple{day, id ? fs::path() : copy_folder, id.value_or(0)};
        if (const auto found = unmarked_.find(key); found != unmarked_.end()) {
            return found->second;
        }
        const std::int64_t number = id ? *id : -static_cast<std::int64_t>(unmarked_.size() + 1);
        const auto source = source_folder_of_copy_path(copy_folder);
        Session session;
        session.planned = {
            number, day,  dated_folder, source.value_or(platform::path_to_utf8(copy_folder)),
            0,      false};
        plan_.notes.push_back("No session marker for " +
                              (id ? "session " + std::to_string(*id) : std::string("the copies")) +
                              " in " + platform::path_to_utf8(dated_folder / copy_folder) +
                              " (an earlier build's folder): taken as one session of " +
                              session.planned.source_directory);
        if (id) {
            sessions_.emplace(number, std::move(session));
        } else {
            pending_.emplace_back(number, std::move(session));
        }
        unmarked_.emplace(key, number);
        return number;
    }

    Session& session(std::int64_t id) {
        const auto found = sessions_.find(id);
        if (found != sessions_.end()) {
            return found->second;
        }
        return std::find_if(pending_.begin(), pending_.end(),
                            [id](const auto& entry) { return entry.first == id; })
            ->second;
    }

    void add_copy(const FoundFile& file, const fs::path& folder_below_base, const Tree& tree,
                  std::int64_t session_id) {
        const fs::path copy_folder = tree.base / folder_below_base;
        Session& owner = session(session_id);
        owner.newest_copy = std::max(owner.newest_copy, file.status.modified_seconds);
        plan_.copies.push_back({file.path, copy_folder,
                                platform::path_to_utf8(file.path.lexically_relative(copy_folder)),
                                session_id, file.status});
    }

    // The copy folder of a file below a tree no marker tells of: a known
    // one, else one of `unmarked`; none for a file directly in the tree.
    fs::path copy_folder_of(const FoundFile& file, const std::set<fs::path>& unmarked) const {
        if (auto known = known_copy_folder(known_copy_folders_, file.below)) {
            return *known;
        }
        // A folder found only on a day when it held no file directly may
        // be a subfolder of the real one that other days show.
        if (auto found = folder_holding(unmarked, file.below, false)) {
            return *found;
        }
        return {};
    }

    // The copy folders of the files of `files` that no known copy folder
    // holds, added to `folders`.
    void add_unmarked_folders(const std::vector<const FoundFile*>& files,
                              std::set<fs::path>& folders) const {
        std::vector<const FoundFile*> unknown;
        for (const FoundFile* file : files) {
            if (!known_copy_folder(known_copy_folders_, file->below) &&
                !known_copy_folder(folders, file->below)) {
                unknown.push_back(file);
            }
        }
        unmarked_copy_folders(unknown, fs::path(), folders);
    }

    // Files of a tree that no marker above them places.
    static std::vector<const FoundFile*> files_without_marker(const Tree& tree) {
        std::vector<const FoundFile*> files;
        for (const FoundFile& file : tree.files) {
            if (owner_folder(tree.markers, file.below) == nullptr) {
                files.push_back(&file);
            }
        }
        return files;
    }

    void leave_out(const FoundFile& file) {
        plan_.notes.push_back("Left out " + platform::path_to_utf8(file.path) +
                              ": it lies in no source folder's copy folder");
    }

    // A file of a kept or put-apart tree without a marker: the session its
    // folder names.
    void add_named_copy(const DayTrees& day, const Tree& tree, const FoundFile& file,
                        std::int64_t id, const fs::path& folder) {
        if (folder.empty()) {
            leave_out(file);
            return;
        }
        const std::int64_t session_id =
            sessions_.contains(id) ? id : unmarked_session(day.day, day.dated_folder, folder, id);
        add_copy(file, folder, tree, session_id);
    }

    void place_day(DayTrees& day) {
        const std::set<fs::path>& unmarked_folders = unmarked_folders_;

        // Kept copies: each of the session its folder names.
        std::map<std::pair<std::string, std::string>, std::int64_t> last_kept;
        for (const auto& [id, tree] : day.kept) {
            std::set<fs::path> folders = unmarked_folders;
            std::vector<const FoundFile*> files;
            for (const FoundFile& file : tree.files) {
                files.push_back(&file);
            }
            add_unmarked_folders(files, folders);
            const auto folder_of_session = copy_folder_of_session_.find(id);
            for (const FoundFile& file : tree.files) {
                const fs::path folder = folder_of_session != copy_folder_of_session_.end() &&
                                                starts_with(file.below, folder_of_session->second)
                                            ? folder_of_session->second
                                            : copy_folder_of(file, folders);
                const std::size_t copies_before = plan_.copies.size();
                add_named_copy(day, tree, file, id, folder);
                if (plan_.copies.size() > copies_before) {
                    const auto key =
                        std::pair{session(plan_.copies.back().session_id).planned.source_directory,
                                  plan_.copies.back().relative_path};
                    last_kept[key] = std::max(last_kept[key], id);
                }
            }
        }

        // The paths each session put apart, below its copy folder. A nested
        // source folder's copy folder lies inside the outer one's: where the
        // inner session put its copy of a path apart, the copy at that place
        // is the outer session's.
        std::set<std::pair<std::int64_t, fs::path>> put_apart;
        for (const auto& [id, tree] : day.apart) {
            for (const FoundFile& file : tree.files) {
                if (const fs::path* folder = owner_folder(tree.markers, file.below)) {
                    put_apart.emplace(tree.markers.at(*folder).front().session_id,
                                      file.below.lexically_relative(*folder));
                }
            }
        }
        for (const FoundFile& file : day.main.files) {
            const auto apart_for_all = [&](const fs::path& folder,
                                           const std::vector<SessionMarker>& markers) {
                const fs::path relative = file.below.lexically_relative(folder);
                return std::all_of(markers.begin(), markers.end(), [&](const SessionMarker& m) {
                    return put_apart.contains({m.session_id, relative});
                });
            };
            if (const fs::path* folder =
                    owner_folder(day.main.markers, file.below, apart_for_all)) {
                const std::string relative =
                    platform::path_to_utf8(file.below.lexically_relative(*folder));
                add_copy(file, *folder, day.main,
                         session_of_copy(day.main.markers.at(*folder), file, relative, last_kept));
                continue;
            }
            const fs::path folder = copy_folder_of(file, unmarked_folders);
            if (folder.empty()) {
                leave_out(file);
                continue;
            }
            add_copy(file, folder, day.main,
                     unmarked_session(day.day, day.dated_folder, folder, std::nullopt));
        }

        for (const auto& [id, tree] : day.apart) {
            std::set<fs::path> folders;
            add_unmarked_folders(files_without_marker(tree), folders);
            for (const FoundFile& file : tree.files) {
                if (const fs::path* folder = owner_folder(tree.markers, file.below)) {
                    add_copy(file, *folder, tree, tree.markers.at(*folder).front().session_id);
                } else {
                    add_named_copy(day, tree, file, id, copy_folder_of(file, folders));
                }
            }
        }
    }

    // Of the sessions whose marker lies in a copy folder, the one that
    // wrote the copy there: later than every session whose earlier copy of
    // the file was kept, and the first to start after the copy was last
    // modified (a file is copied by the first run that finds it changed).
    std::int64_t session_of_copy(
        const std::vector<SessionMarker>& markers, const FoundFile& file,
        const std::string& relative,
        const std::map<std::pair<std::string, std::string>, std::int64_t>& last_kept) {
        std::vector<const Session*> candidates;
        for (const SessionMarker& marker : markers) {
            const Session& candidate = sessions_.at(marker.session_id);
            const auto kept = last_kept.find({candidate.planned.source_directory, relative});
            if (kept == last_kept.end() || marker.session_id > kept->second) {
                candidates.push_back(&candidate);
            }
        }
        if (candidates.empty()) {
            for (const SessionMarker& marker : markers) {
                candidates.push_back(&sessions_.at(marker.session_id));
            }
        }
        std::sort(candidates.begin(), candidates.end(),
                  [](const Session* a, const Session* b) { return a->planned.id < b->planned.id; });
        for (const Session* candidate : candidates) {
            if (candidate->started_known &&
                candidate->planned.started >= file.status.modified_seconds) {
                return candidate->planned.id;
            }
        }
        return candidates.back()->planned.id;
    }

    RebuildPlan finish() {
        // Sessions an earlier build left without a marker are numbered after
        // every number the folders name, so that no later run's folders of
        // kept copies meet theirs.
        std::int64_t next = 1;
        for (const auto& [id, session] : sessions_) {
            next = std::max(next, id + 1);
        }
        std::map<std::int64_t, std::int64_t> renumbered;
        for (auto& [pending_id, session] : pending_) {
            renumbered[pending_id] = next;
            session.planned.id = next;
            sessions_.emplace(next++, std::move(session));
        }
        for (PlannedCopy& copy : plan_.copies) {
            if (const auto found = renumbered.find(copy.session_id); found != renumbered.end()) {
                copy.session_id = found->second;
            }
        }
        for (auto& [id, session] : sessions_) {
            if (!session.started_known) {
                // Not before its day began, nor before its newest copy was
                // last changed.
                session.planned.started =
                    std::max(*start_of_local_day(session.planned.backup_date), session.newest_copy);
            }
            plan_.sessions.push_back(session.planned);
        }
        std::sort(plan_.sessions.begin(), plan_.sessions.end(),
                  [](const PlannedSession& a, const PlannedSession& b) {
                      return std::pair{a.started, a.id} < std::pair{b.started, b.id};
                  });
        std::map<std::int64_t, std::size_t> position;
        for (std::size_t i = 0; i < plan_.sessions.size(); ++i) {
            position[plan_.sessions[i].id] = i;
        }
        std::stable_sort(plan_.copies.begin(), plan_.copies.end(),
                         [&](const PlannedCopy& a, const PlannedCopy& b) {
                             return std::pair{position.at(a.session_id), a.relative_path} <
                                    std::pair{position.at(b.session_id), b.relative_path};
                         });
        return std::move(plan_);
    }

    fs::path root_;
    std::vector<DayTrees> days_;
    std::map<std::int64_t, Session> sessions_;
    // Sessions not numbered yet, by a negative stand-in, in the order met.
    std::vector<std::pair<std::int64_t, Session>> pending_;
    std::map<std::tuple<std::string, fs::path, std::int64_t>, std::int64_t> unmarked_;
    std::map<std::int64_t, fs::path> copy_folder_of_session_;
    std::set<fs::path> known_copy_folders_;
    std::set<fs::path> pruned_;
    std::set<fs::path> unmarked_folders_;
    RebuildPlan plan_;
};

}  // namespace

std::optional<std::string> source_folder_of_copy_path(const fs::path& below) {
    if (below.empty() || below.is_absolute()) {
        return std::nullopt;
    }
    if constexpr (fs::path::preferred_separator == '\\') {
        const std::string first = platform::path_to_utf8(*below.begin());
        const fs::path rest = below.lexically_relative(*below.begin());
        if (first == "UNC") {
            return "\\\\" + platform::path_to_utf8(rest);
        }
        if (first.size() == 1 && std::isalpha(static_cast<unsigned char>(first[0]))) {
            return first + ":\\" + (rest == "." ? std::string() : platform::path_to_utf8(rest));
        }
        return std::nullopt;
    } else {
        return platform::path_to_utf8(fs::path("/") / below);
    }
}

RebuildPlan plan_rebuild(const fs::path& backup_root) {
    return Planner(backup_root).plan();
}

}  // namespace kestrova
