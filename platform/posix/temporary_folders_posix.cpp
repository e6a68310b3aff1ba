#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/standard_folders.h"
#include "platform/temporary_folders.h"

namespace kestrova::platform {

TemporaryFolderResult make_temporary_folder(std::string_view prefix) {
    // mkdtemp creates the folder 0700 under a name nobody else holds.
    std::string pattern = (temp_folder() / (std::string(prefix) + "XXXXXX")).native();
    if (::mkdtemp(pattern.data()) == nullptr) {
        const int error = errno;
        return {
            {},
            "cannot create a folder in " + temp_folder().string() + ": " + std::strerror(error)};
    }
    return {std::filesystem::path(pattern), {}};
}

std::optional<std::string> remove_folder_tree(const std::filesystem::path& folder) {
    // remove_all deletes a link itself, never what it points to.
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    if (error) {
        return error.message();
    }
    return std::nullopt;
}

LeftFoldersRemoval remove_left_temporary_folders(std::string_view prefix) {
    LeftFoldersRemoval removal;
    std::error_code error;
    std::filesystem::directory_iterator listing(temp_folder(), error);
    for (const std::filesystem::directory_iterator end; !error && listing != end;
         listing.increment(error)) {
        const std::filesystem::path& folder = listing->path();
        if (!folder.filename().native().starts_with(prefix)) {
            continue;
        }
        // /tmp is shared: another user's folder of that name is not ours.
        struct stat info {};
        if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
            info.st_uid != ::geteuid()) {
            continue;
        }
        if (const auto failure = remove_folder_tree(folder)) {
            removal.errors.push_back(folder.string() + ": " + *failure);
        } else {
            ++removal.removed;
        }
    }
    return removal;
}

}  // namespace kestrova::platform
