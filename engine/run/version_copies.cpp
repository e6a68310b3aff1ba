#include "engine/run/version_copies.h"

#include <string>
#include <system_error>
#include <unordered_map>

#include "engine/catalogue/database.h"
#include "engine/run/name_case.h"
#include "engine/run/stored_folders.h"
#include "platform/file_system.h"

namespace kestrova {

namespace fs = std::filesystem;

std::optional<fs::path> version_copy_path(const StoredFolders& folders,
                                          std::string_view backup_folder,
                                          std::string_view relative_path) {
    const auto folder = folders.current(backup_folder);
    // The relative path is catalogue text too: it must stay in the folder.
    const fs::path relative = platform::path_from_text(relative_path).lexically_normal();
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
        by_folded_name.emplace(fold_name_case(platform::path_text(copy)), copy);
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
            by_folded_name.equal_range(fold_name_case(platform::path_text(*path)));
        for (auto candidate = first; candidate != last; ++candidate) {
            std::error_code error;
            if (!named.contains(candidate->second) &&
                fs::equivalent(*path, candidate->second, error)) {
                named.insert(candidate->second);
            }
        }
    });
    return named;
}

}  // namespace kestrova
