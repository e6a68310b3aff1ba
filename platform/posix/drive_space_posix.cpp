#include <sys/statvfs.h>

#include "platform/drive_space.h"
#include "platform/posix/last_error.h"

namespace kestrova::platform {

std::optional<DriveSpace> drive_space(const std::filesystem::path& folder, std::error_code& error) {
    struct statvfs status {};
    if (::statvfs(folder.c_str(), &status) != 0) {
        error = last_error();
        return std::nullopt;
    }
    error.clear();
    // f_frsize is the unit of the block counts; f_bsize only the preferred
    // size of a write.
    const std::uint64_t unit = status.f_frsize != 0 ? status.f_frsize : status.f_bsize;
    return DriveSpace{static_cast<std::uint64_t>(status.f_bavail) * unit,
                      static_cast<std::uint64_t>(status.f_blocks) * unit};
}

}  // namespace kestrova::platform
