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

}  // namespace kestrova::platform
