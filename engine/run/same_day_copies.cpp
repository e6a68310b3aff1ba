#include "engine/run/same_day_copies.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "engine/catalogue/database.h"
#include "engine/copy/folders_below.h"
#include "engine/copy/stall_guarded_copy.h"
#include "engine/run/stored_folders.h"
#include "platform/durability.h"
#include "platform/path_text.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;

// A copy about to be overwritten whose versions get a new folder.
struct KeptCopy {
    std::string relative_path;
    fs::path copy;  // R/D/S/F
    bool linked = false;
    std::string folder_text;  // the kept copy's folder
    std::vector<VersionInFolder> versions;
};

// Errors of a file system that makes no hard link here (FAT, a network
// share) or not for this file; a plain copy does the job instead.
bool refuses_hard_links(const std::error_code& error) {
    return error == std::errc::operation_not_permitted ||
           error == std::errc::operation_not_supported || error == std::errc::not_supported ||
           error == std::errc::function_not_supported || error == std::errc::cross_device_link ||
           error == std::errc::too_many_links;
}

// A copy that exists, or whose status cannot be read (then whether it
// exists is unknown, and it is treated as existing).
bool may_exist(const std::error_code& error) {
    return error != std::errc::no_such_file_or_directory && error != std::errc::not_a_directory;
}

bool same_content(const fs::path& a, const fs::path& b) {
    std::error_code error;
    const auto size = fs::file_size(a, error);
    if (error || fs::file_size(b, error) != size || error) {
        return false;
    }
    std::ifstream first(a, std::ios::binary);
    std::ifstream second(b, std::ios::binary);
    std::vector<char> one(1 << 16);
    std::vector<char> two(1 << 16);
    while (first && second) {
        first.read(one.data(), static_cast<std::streamsize>(one.size()));
        second.read(two.data(), static_cast<std::streamsize>(two.size()));
        if (first.gcount() != second.gcount() ||
            !std::equal(one.begin(), one.begin() + first.gcount(), two.begin())) {
            return false;
        }
    }
    return first.eof() && second.eof();
}

void make_hard_link(const BackupRunOptions& options, const fs::path& existing, const fs::path& link,
                    std::error_code& error) {
    if (options.make_hard_link) {
        options.make_hard_link(existing, link, error);
    } else {
        fs::create_hard_link(existing, link, error);
    }
}

// Gives `copy` the second name `kept`, below the existing `dated_folder`:
// answers an empty text, or why not.
std::string keep_copy(const fs::path& copy, const fs::path& kept, const fs::path& dated_folder,
                      const BackupRunOptions& options, bool& linked) {
    // Nobody else may list the kept copies' names either.
    std::error_code error =
        create_folders_below(dated_folder, kept.parent_path(), FirstLevelAccess::owner_only);
    if (error) {
        return error.message();
    }
    make_hard_link(options, copy, kept, error);
    if (!error) {
        linked = true;
        return {};
    }
    if (error == std::errc::file_exists) {
        // A run cut off before it moved the versions made this name. No
        // version names it yet: versions move only after it exists, and
        // none of them was left behind.
        std::error_code same_error;
        if (fs::equivalent(copy, kept, same_error)) {
            linked = true;
            return {};
        }
        // That run's plain copy, whole (it was renamed into place). Any
        // other file there, of a catalogue that lost its sessions say, is
        // another version's copy and is never written over.
        if (same_content(copy, kept)) {
            linked = false;
            return {};
        }
        return "another file already has the kept name " + platform::path_to_utf8(kept);
    }
    if (!refuses_hard_links(error)) {
        return error.message();
    }
    // Written beside and renamed into place, with the copy's times.
    CopyOptions copy_options;
    copy_options.stall_timeout = std::chrono::duration<double>(options.copy_stall_timeout_seconds);
    copy_options.copy_primitive = options.copy_primitive;
    const CopyResult result = copy_file_guarded(copy, kept, copy_options);
    if (!result.copied) {
        return result.stalled ? std::string("the copy stalled") : result.error;
    }
    linked = false;
    return {};
}

// For each of `relative_paths`, the versions whose copy is R/D/S/F, under
// the root's current path first, then under each earlier one.
std::vector<std::vector<VersionInFolder>> versions_in_copy_folder(
    BackupDatabase& db, const SameDayCopiesRequest& request,
    const std::vector<std::string>& relative_paths) {
    const fs::path copy_folder = request.dated_folder / request.source_path;
    const std::vector<std::string> texts = request.stored_folders != nullptr
                                               ? request.stored_folders->stored_texts(copy_folder)
                                               : std::vector{platform::path_to_utf8(copy_folder)};
    auto versions_of = db.get_versions_in_folder(relative_paths, texts.front());
    for (std::size_t t = 1; t < texts.size(); ++t) {
        auto earlier = db.get_versions_in_folder(relative_paths, texts[t]);
        for (std::size_t i = 0; i < earlier.size(); ++i) {
            versions_of[i].insert(versions_of[i].end(), earlier[i].begin(), earlier[i].end());
        }
    }
    return versions_of;
}

}  // namespace

fs::path kept_copy_folder(const fs::path& dated_folder, std::int64_t session_id,
                          const fs::path& source_path) {
    return dated_folder / fs::path(kKeptCopiesFolder) / ("session-" + std::to_string(session_id)) /
           source_path;
}

KeptCopies keep_earlier_copies_of_the_day(BackupDatabase& db, const SameDayCopiesRequest& request,
                                          const BackupRunOptions& options, spdlog::logger& logger) {
    KeptCopies result;
    const fs::path copy_folder = request.dated_folder / request.source_path;
    std::vector<fs::path> shared;  // copies whose file has another name

    // Most files have no copy of the day yet: one status read each, and
    // the catalogue is asked only about the copies that exist.
    std::vector<std::string> existing;
    std::vector<bool> has_other_names;
    for (const std::string& relative_path : request.relative_paths) {
        std::error_code error;
        const std::uintmax_t names =
            fs::hard_link_count(copy_folder / platform::path_from_utf8(relative_path), error);
        if (!error || may_exist(error)) {
            existing.push_back(relative_path);
            has_other_names.push_back(!error && names > 1);
        }
    }
    auto versions_of = versions_in_copy_folder(db, request, existing);

    std::vector<KeptCopy> kept;
    for (std::size_t i = 0; i < existing.size(); ++i) {
        const std::string& relative_path = existing[i];
        const fs::path relative = platform::path_from_utf8(relative_path);
        const fs::path copy = copy_folder / relative;
        auto& versions = versions_of[i];
        if (versions.empty()) {
            // No version of this source folder names this copy. A second
            // name is left by a run cut off after it moved the versions to
            // their kept copy, unless a version of another source folder
            // names it: a run of a nested source folder cut off before it
            // moved them leaves its copy with two names.
            if (has_other_names[i] && !(request.is_named && request.is_named(platform::path_to_utf8(
                                                                request.source_path / relative)))) {
                shared.push_back(copy);
            }
            continue;
        }
        const fs::path folder = kept_copy_folder(request.dated_folder, versions.front().session_id,
                                                 request.source_path);
        bool linked = false;
        if (const std::string error =
                keep_copy(copy, folder / relative, request.dated_folder, options, linked);
            !error.empty()) {
            logger.error("Cannot keep the earlier copy of {}, so it is not copied again: {}",
                         relative_path, error);
            result.not_kept.push_back({relative_path, std::string(kEarlierCopyNotKeptError)});
            continue;
        }
        kept.push_back(
            {relative_path, copy, linked, platform::path_to_utf8(folder), std::move(versions)});
    }

    if (!kept.empty()) {
        // The kept copies reach the disk before the versions that name them.
        const auto flushed = options.flush_copies
                                 ? options.flush_copies(request.dated_folder)
                                 : platform::flush_file_system(request.dated_folder);
        if (!flushed.ok) {
            throw std::runtime_error("Cannot flush the kept copies to disk: " + flushed.error);
        }
        std::vector<VersionFolderChange> changes;
        for (const KeptCopy& copy : kept) {
            for (const VersionInFolder& version : copy.versions) {
                changes.push_back({version.id, copy.folder_text});
            }
        }
        db.move_versions(changes);
        for (const KeptCopy& copy : kept) {
            logger.debug("Kept the earlier copy of {} in {}", copy.relative_path, copy.folder_text);
            if (copy.linked) {
                shared.push_back(copy.copy);
            }
        }
        result.kept = kept.size();
        for (const KeptCopy& copy : kept) {
            result.kept_paths.insert(copy.relative_path);
        }
        logger.info("Kept {} earlier copy file(s) of this day in {}", kept.size(),
                    platform::path_to_utf8(request.dated_folder / fs::path(kKeptCopiesFolder)));
    }

    // A tool that writes a copy in place would write through R/D/S/F into
    // the kept copy; without that name it writes a file of its own. The
    // content stays, under the kept name that its versions now give.
    for (const fs::path& copy : shared) {
        std::error_code error;
        fs::remove(copy, error);
        if (error) {
            logger.warn("Cannot part {} from its kept copy: {}", platform::path_to_utf8(copy),
                        error.message());
            result.shared_names_left = true;
        }
    }
    return result;
}

}  // namespace kestrova
