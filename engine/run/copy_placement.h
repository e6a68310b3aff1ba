#pragma once

// Where a run puts each copy. With R the backup root, D the day, S the
// source folder's path below the dated folder and F a file's relative path,
// a copy goes to R/D/S/F, unless something that is not this file's own
// earlier copy of the day lies there:
//
//  - the copy of another source folder: nested source folders map to one
//    path ("data/sub" holds F where "data" holds sub/F);
//  - on a backup root that ignores case, the copy of a name that differs
//    only by case ("Case.txt" and "case.txt", or folders "Dir" and "dir");
//  - a file where the copy needs a folder, or a folder where it needs a file
//    (a file replaced by a folder of the same name on one day, or the
//    reverse);
//  - anything whose status cannot be read;
//  - on a backup root that ignores case, a folder of the copy's path that
//    lies there under another spelling ("Dir" where the copy needs "dir"):
//    the copy would lie under that spelling, and read back so;
//  - a nested source folder's copy folder of the day ("data/sub" when this
//    run backs up "data"): a folder with a session marker holds that
//    session's source folder's copies alone, so the copies can be told
//    apart from the folders alone.
//
// Every copy goes apart when R/D/S already holds what another source
// folder's run wrote there (the outer folder's run came first): the run then
// writes no marker there either (see shared_copy_folder.h).
//
// A copy that no version names (a run cut off before recording it) is not
// in the way: the new copy is written over it, as before.
//
// Such a copy goes to R/D/.kestrova-apart/session-<id>/S/F instead (<id>:
// this run's session; a second, third ... folder "session-<id>-2" when two
// of the run's own copies would meet there too), and its version names that
// folder. Nothing that lies at R/D/S/F is ever written over: a copy that a
// version names keeps its bytes.

#include <spdlog/logger.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/copy/copy_crew.h"

namespace kestrova {

// The folder below the dated folder that holds the copies put apart.
inline constexpr std::string_view kApartCopiesFolder = ".kestrova-apart";

// R/D/.kestrova-apart/session-<id>[-<n>]/S; `index` 0 is the first folder.
std::filesystem::path apart_copy_folder(const std::filesystem::path& dated_folder,
                                        std::int64_t session_id, std::size_t index,
                                        const std::filesystem::path& source_path);

struct CopyPlacementRequest {
    std::filesystem::path dated_folder;  // R/D
    std::filesystem::path source_path;   // S, relative
    std::int64_t session_id = 0;
    std::span<const std::string> relative_paths;  // every file about to be copied
    // Files whose R/D/S/F is their own earlier copy of the day, already
    // kept apart under its versions' new folder: writing there is safe.
    const std::unordered_set<std::string>* own_copies = nullptr;
    bool ignores_case = false;  // the backup root's file system
    // Whether a version names the copy that lies at `path_below` (relative
    // to R/D). A copy no version names (left by a run cut off before it
    // recorded it) is written over. Not asked on a root that ignores case,
    // where a version may name it under another spelling: there any copy
    // that lies there sends the new one apart.
    std::function<bool(const std::string& path_below)> is_named;
    // The copy folders of the day's other source folders that lie inside
    // R/D/S, relative to it.
    std::vector<std::filesystem::path> nested_copy_folders;
    bool all_apart = false;  // R/D/S holds another source folder's copies
};

// The files that go apart, with their folder. Costs one status read per
// folder that does not exist yet and per file whose folder exists; no
// catalogue access.
CopyFolderOverrides place_copies(const CopyPlacementRequest& request, spdlog::logger& logger);

}  // namespace kestrova
