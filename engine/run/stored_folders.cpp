#include "engine/run/stored_folders.h"

#include <algorithm>
#include <utility>

#include "engine/catalogue/database.h"
#include "platform/path_text.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;

// The number of components of `folder` below `root`, or none when it does
// not lie strictly below it. Both lexically normal.
std::optional<std::size_t> depth_below(const fs::path& folder, const fs::path& root) {
    auto part = folder.begin();
    for (const fs::path& root_part : root) {
        if (root_part.empty()) {
            continue;  // the empty last part of a root ending in a separator
        }
        // Whole components are compared, so "/mnt/ab" does not count as lying below "/mnt/a".
        if (part == folder.end() || *part != root_part) {
            return std::nullopt;
        }
        ++part;
    }
    const auto rest = static_cast<std::size_t>(std::distance(part, folder.end()));
    if (rest == 0 || std::any_of(part, folder.end(), [](const fs::path& p) { return p == ".."; })) {
        return std::nullopt;
    }
    return rest;
}

fs::path normal(const fs::path& path) {
    fs::path result = path.lexically_normal();
    // "R/" and "R" are one root.
    if (!result.has_filename() && result.has_relative_path()) {
        // A trailing separator survives lexically_normal as an empty file name, and parent_path
        // drops it. "/" has no relative part and stays as it is.
        result = result.parent_path();
    }
    return result;
}

std::vector<fs::path> session_roots(BackupDatabase& db) {
    std::vector<fs::path> roots;
    for (const SessionFolder& session : db.get_session_folders()) {
        const fs::path folder = normal(platform::path_from_utf8(session.backup_folder));
        if (folder.is_absolute() && folder.has_relative_path() &&
            platform::path_to_utf8(folder.filename()) == session.backup_date) {
            roots.push_back(folder.parent_path());
        }
    }
    return roots;
}

}  // namespace

StoredFolders::StoredFolders(BackupDatabase& db, fs::path backup_root)
    : StoredFolders(session_roots(db), std::move(backup_root)) {}

StoredFolders::StoredFolders(const std::vector<fs::path>& earlier_roots, fs::path backup_root)
    : root_(normal(backup_root)) {
    roots_.push_back(root_);
    for (const fs::path& root : earlier_roots) {
        const fs::path normal_root = normal(root);
        if (std::find(roots_.begin(), roots_.end(), normal_root) == roots_.end()) {
            roots_.push_back(normal_root);
        }
    }
}

std::optional<fs::path> StoredFolders::current(std::string_view stored) const {
    const fs::path folder = normal(platform::path_from_utf8(stored));
    if (!folder.is_absolute()) {
        return std::nullopt;
    }
    // The innermost root: a root moved into (or out of) an earlier one
    // keeps its own folders.
    const fs::path* holder = nullptr;
    std::size_t shortest = 0;
    for (const fs::path& root : roots_) {
        const auto depth = depth_below(folder, root);
        if (depth && (holder == nullptr || *depth < shortest)) {
            holder = &root;
            shortest = *depth;
        }
    }
    if (holder == nullptr) {
        return std::nullopt;
    }
    return root_ / folder.lexically_relative(*holder);
}

std::vector<std::string> StoredFolders::stored_texts(const fs::path& folder) const {
    const fs::path normal_folder = normal(folder);
    std::vector<std::string> texts{platform::path_to_utf8(normal_folder)};
    if (!depth_below(normal_folder, root_)) {
        return texts;
    }
    const fs::path below = normal_folder.lexically_relative(root_);
    for (const fs::path& root : roots_) {
        const std::string text = platform::path_to_utf8(root / below);
        // Only texts that read back as this folder.
        if (std::find(texts.begin(), texts.end(), text) == texts.end() &&
            current(text) == normal_folder) {
            texts.push_back(text);
        }
    }
    return texts;
}

}  // namespace kestrova
