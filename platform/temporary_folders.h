#pragma once

// Private folders in the user's temporary folder, for files the program
// hands to other programs (the copies a comparison tool opens).

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::platform {

struct TemporaryFolderResult {
    std::filesystem::path folder;  // empty on failure
    std::string error;

    bool ok() const { return error.empty(); }
};

// Creates a new folder named `prefix` followed by a random suffix in the
// temporary folder (standard_folders.h), readable by the user alone.
TemporaryFolderResult make_temporary_folder(std::string_view prefix);

// Deletes `folder` with everything in it, never following a link out of it.
// Nothing when it is gone; otherwise why not.
std::optional<std::string> remove_folder_tree(const std::filesystem::path& folder);

struct LeftFoldersRemoval {
    std::size_t removed = 0;
    std::vector<std::string> errors;  // one line for each folder that stayed
};

// Removes every folder in the temporary folder whose name starts with
// `prefix` and that belongs to this user (on POSIX: owned by the user, and
// not a link): what instances that were ended at once left behind. Only the
// holder of the instance lock calls it, when no other instance of the user
// can be using such a folder.
LeftFoldersRemoval remove_left_temporary_folders(std::string_view prefix);

}  // namespace kestrova::platform
