#pragma once

// Where the copies of versions lie, and which copy files versions name. A
// version's copy is its relative path below its folder, the folder read
// where the backup root lies now (stored_folders.h), exactly as restore
// reads it. Versions name one copy in more than one way: two versions of
// one day recorded before same-day copies were kept apart, nested source
// folders ("data" with sub/F, "data/sub" with F), and, on a backup root
// that ignores case, names that differ only by case. A copy file counts as
// named while any of them remains.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace kestrova {

class BackupDatabase;
class StoredFolders;

// The version's copy, lexically normal; none when its folder lies below no
// root of the catalogue or its relative path leads out of the folder.
std::optional<std::filesystem::path> version_copy_path(const StoredFolders& folders,
                                                       std::string_view backup_folder,
                                                       std::string_view relative_path);

// Of `copies` (paths as version_copy_path gives them), those that a version
// of the catalogue names, the versions in `leaving_out` aside. A version
// whose copy differs only by case names a copy when both names reach one
// file. One pass over the catalogue's versions.
std::set<std::filesystem::path> named_copies(
    BackupDatabase& db, const StoredFolders& folders,
    const std::vector<std::filesystem::path>& copies,
    const std::unordered_set<std::int64_t>& leaving_out = {});

}  // namespace kestrova
