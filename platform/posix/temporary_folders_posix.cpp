#include <stdlib.h>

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

}  // namespace kestrova::platform
