#pragma once

// Private folders in the user's temporary folder, for files the program
// hands to other programs (the copies a comparison tool opens).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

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

}  // namespace kestrova::platform
