#include "engine/run/copy_placement.h"

#include <algorithm>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "engine/run/name_case.h"
#include "platform/path_text.h"

namespace kestrova {

namespace {

namespace fs = std::filesystem;

constexpr char kSeparator = static_cast<char>(fs::path::preferred_separator);

// The folders that hold `relative_path`, outermost first ("a", "a/b" for
// "a/b/c").
std::vector<std::string_view> folders_of(std::string_view relative_path) {
    std::vector<std::string_view> folders;
    for (std::size_t at = relative_path.find(kSeparator); at != std::string_view::npos;
         at = relative_path.find(kSeparator, at + 1)) {
        folders.push_back(relative_path.substr(0, at));
    }
    return folders;
}

// The names one area of copies (R/D/S, or one apart folder) has handed out
// in this run, as the file system compares them: a name given to a file
// cannot also be another file or a folder there.
class ClaimedNames {
public:
    explicit ClaimedNames(bool ignores_case) : ignores_case_(ignores_case) {}

    bool can_take(const std::string& relative_path) const {
        const std::string key = key_of(relative_path);
        if (const auto file = files_.find(key);
            file != files_.end() && file->second != relative_path) {
            return false;
        }
        if (folders_.contains(key)) {
            return false;
        }
        for (const std::string_view folder : folders_of(relative_path)) {
            const std::string folder_key = key_of(folder);
            if (files_.contains(folder_key)) {
                return false;
            }
            // One folder on disk cannot bear two spellings.
            if (const auto taken = folders_.find(folder_key);
                taken != folders_.end() && taken->second != folder) {
                return false;
            }
        }
        return true;
    }

    void take(const std::string& relative_path) {
        files_.emplace(key_of(relative_path), relative_path);
        for (const std::string_view folder : folders_of(relative_path)) {
            folders_.emplace(key_of(folder), folder);
        }
    }

private:
    std::string key_of(std::string_view name) const {
        return ignores_case_ ? fold_name_case(name) : std::string(name);
    }

    bool ignores_case_;
    std::unordered_map<std::string, std::string> files_;    // key -> the name taken
    std::unordered_map<std::string, std::string> folders_;  // key -> the name taken
};

// Whether R/D/S/F is free for a new copy, by what lies there on disk. A
// folder known to be missing answers for everything below it without a
// status read.
class DiskPlaces {
public:
    DiskPlaces(fs::path copy_folder, fs::path source_path, bool ignores_case)
        : copy_folder_(std::move(copy_folder)),
          source_path_(std::move(source_path)),
          ignores_case_(ignores_case) {}

    // Free: nothing there, or a regular file that no version names.
    bool is_free(const std::string& relative_path,
                 const std::function<bool(const std::string&)>& is_named) {
        const auto folders = folders_of(relative_path);
        if (ignores_case_ && !folders_spelled_as(folders)) {
            return false;
        }
        if (!folders.empty() && !folder_exists(std::string(folders.back()))) {
            return true;
        }
        std::error_code error;
        const auto status =
            fs::symlink_status(copy_folder_ / platform::path_from_utf8(relative_path), error);
        if (error == std::errc::no_such_file_or_directory) {
            return true;
        }
        if (error || !fs::is_regular_file(status) || !is_named) {
            return false;
        }
        return !is_named(
            platform::path_to_utf8(source_path_ / platform::path_from_utf8(relative_path)));
    }

private:
    // Whether each of `folders` that exists bears that spelling on disk.
    bool folders_spelled_as(const std::vector<std::string_view>& folders) {
        for (const std::string_view folder : folders) {
            if (!folder_exists(std::string(folder))) {
                return true;
            }
            const std::size_t last = folder.rfind(kSeparator);
            const std::string parent(last == std::string_view::npos ? std::string_view()
                                                                    : folder.substr(0, last));
            const std::string name(folder.substr(last == std::string_view::npos ? 0 : last + 1));
            if (!names_in(parent).contains(name)) {
                return false;
            }
        }
        return true;
    }

    // The names in a folder below the copy folder, as the file system
    // spells them; one listing per folder.
    const std::unordered_set<std::string>& names_in(const std::string& folder) {
        const auto [entry, added] = listings_.try_emplace(folder);
        if (added) {
            std::error_code error;
            for (fs::directory_iterator it(copy_folder_ / platform::path_from_utf8(folder), error),
                 end;
                 !error && it != end; it.increment(error)) {
                entry->second.insert(platform::path_to_utf8(it->path().filename()));
            }
        }
        return entry->second;
    }

    bool folder_exists(const std::string& folder) {
        if (const auto known = folders_.find(folder); known != folders_.end()) {
            return known->second;
        }
        std::error_code error;
        [[maybe_unused]] const auto status =
            fs::symlink_status(copy_folder_ / platform::path_from_utf8(folder), error);
        // A file in the folder's place, or a status that cannot be read,
        // counts as there: the copy below it is then put apart.
        const bool exists = error != std::errc::no_such_file_or_directory;
        folders_.emplace(folder, exists);
        return exists;
    }

    fs::path copy_folder_;
    fs::path source_path_;
    bool ignores_case_;
    std::unordered_map<std::string, bool> folders_;
    std::unordered_map<std::string, std::unordered_set<std::string>> listings_;
};

// Whether `relative_path` lies in one of `folders` (relative texts).
bool lies_in_any(const std::string& relative_path, const std::vector<std::string>& folders) {
    return std::any_of(folders.begin(), folders.end(), [&](const std::string& folder) {
        return relative_path.size() > folder.size() && relative_path.starts_with(folder) &&
               relative_path[folder.size()] == kSeparator;
    });
}

}  // namespace

fs::path apart_copy_folder(const fs::path& dated_folder, std::int64_t session_id, std::size_t index,
                           const fs::path& source_path) {
    std::string name = "session-" + std::to_string(session_id);
    if (index > 0) {
        name += "-" + std::to_string(index + 1);
    }
    return dated_folder / fs::path(kApartCopiesFolder) / name / source_path;
}

CopyFolderOverrides place_copies(const CopyPlacementRequest& request, spdlog::logger& logger) {
    DiskPlaces disk(request.dated_folder / request.source_path, request.source_path,
                    request.ignores_case);
    const auto is_named = request.ignores_case ? decltype(request.is_named)() : request.is_named;
    const auto key_of = [&](std::string text) {
        return request.ignores_case ? fold_name_case(text) : text;
    };
    std::vector<std::string> nested;
    for (const fs::path& folder : request.nested_copy_folders) {
        nested.push_back(key_of(platform::path_to_utf8(folder)));
    }
    ClaimedNames usual(request.ignores_case);
    std::vector<ClaimedNames> apart;
    CopyFolderOverrides overrides;
    for (const std::string& relative_path : request.relative_paths) {
        const bool own =
            request.own_copies != nullptr && request.own_copies->contains(relative_path);
        const bool usual_place_is_theirs =
            request.all_apart || lies_in_any(key_of(relative_path), nested);
        if (!usual_place_is_theirs && usual.can_take(relative_path) &&
            (own || disk.is_free(relative_path, is_named))) {
            usual.take(relative_path);
            continue;
        }
        std::size_t index = 0;
        while (index < apart.size() && !apart[index].can_take(relative_path)) {
            ++index;
        }
        if (index == apart.size()) {
            apart.emplace_back(request.ignores_case);
        }
        apart[index].take(relative_path);
        const fs::path folder =
            apart_copy_folder(request.dated_folder, request.session_id, index, request.source_path);
        logger.debug("Another copy lies at the place of {}; its copy goes to {}", relative_path,
                     platform::path_to_utf8(folder));
        overrides.emplace(relative_path, folder);
    }
    if (!overrides.empty()) {
        logger.info("Put {} copy file(s) apart in {}: another copy of this day lies at their place",
                    overrides.size(),
                    platform::path_to_utf8(request.dated_folder / fs::path(kApartCopiesFolder)));
    }
    return overrides;
}

}  // namespace kestrova
