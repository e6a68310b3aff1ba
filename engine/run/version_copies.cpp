#include "engine/run/version_copies.h"

#include <string>
#include <system_error>
#include <unordered_map>

#include "engine/catalogue/database.h"
#include "engine/run/name_case.h"
#include "engine/run/stored_folders.h"
#include "platform/path_text.h"

namespace kestrova {

namespace fs = std::filesystem;

namespace {

// Whether two spellings of a path that differ only by case reach one file.
// Both exist; at the first part where they differ, a folder that tells the
// two names apart lists both, and one that ignores case lists one of them.
// (The file's identity would not tell: a FUSE file system may give one file
// a new inode number under each name.)
bool one_file_under_two_spellings(const fs::path& a, const fs::path& b) {
    std::error_code error;
    if (!fs::exists(fs::symlink_status(a, error)) || !fs::exists(fs::symlink_status(b, error))) {
        return false;
    }
    fs::path folder;
    for (auto part_a = a.begin(), part_b = b.begin(); part_a != a.end() && part_b != b.end();
         ++part_a, ++part_b) {
        if (*part_a == *part_b) {
            folder /= *part_a;
            continue;
        }
        bool listed_a = false;
        bool listed_b = false;
        for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
             entry.increment(error)) {
            listed_a = listed_a || entry->path().filename() == *part_a;
            listed_b = listed_b || entry->path().filename() == *part_b;
        }
        return !error && !(listed_a && listed_b);
    }
    return false;
}

}  // namespace

std::optional<fs::path> version_copy_path(const StoredFolders& folders,
                                          std::string_view backup_folder,
                                          std::string_view relative_path) {
    const auto folder = folders.current(backup_folder);
    // The relative path is catalogue text too: it must stay in the folder.
    const fs::path relative = platform::path_from_utf8(relative_path).lexically_normal();
    if (!folder || relative.empty() || relative.is_absolute() || relative.has_root_name() ||
        *relative.begin() == "..") {
        return std::nullopt;
    }
    return (*folder / relative).lexically_normal();
}

std::set<fs::path> named_copies(BackupDatabase& db, const StoredFolders& folders,
                                const std::vector<fs::path>& copies,
                                const std::unordered_set<std::int64_t>& leaving_out) {
    std::set<fs::path> named;
    if (copies.empty()) {
        return named;
    }
    const std::set<fs::path> wanted(copies.begin(), copies.end());
    std::unordered_multimap<std::string, fs::path> by_folded_name;
    for (const fs::path& copy : copies) {
        by_folded_name.emplace(fold_name_case(platform::path_to_utf8(copy)), copy);
    }
    db.visit_version_copies([&](const VersionCopy& version) {
        if (leaving_out.contains(version.version_id)) {
            return;
        }
        const auto path = version_copy_path(folders, version.backup_folder, version.relative_path);
        if (!path) {
            return;
        }
        if (wanted.contains(*path)) {
            named.insert(*path);
            return;
        }
        const auto [first, last] =
            by_folded_name.equal_range(fold_name_case(platform::path_to_utf8(*path)));
        for (auto candidate = first; candidate != last; ++candidate) {
            if (!named.contains(candidate->second) &&
                one_file_under_two_spellings(*path, candidate->second)) {
                named.insert(candidate->second);
            }
        }
    });
    return named;
}

}  // namespace kestrova
