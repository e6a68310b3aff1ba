// The free space from statvfs: the blocks free to unprivileged users, in the
// file system's fragment size.

#include <sys/statvfs.h>

#include "platform/free_space.h"
#include "platform/posix/last_error.h"

namespace kestrova::platform {

std::optional<std::uint64_t> free_bytes(const std::filesystem::path& folder,
                                        std::error_code& error) {
    error.clear();
    struct statvfs status {};
    if (::statvfs(folder.c_str(), &status) != 0) {
        error = last_error();
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(status.f_bavail) *
           static_cast<std::uint64_t>(status.f_frsize);
}

}  // namespace kestrova::platform
