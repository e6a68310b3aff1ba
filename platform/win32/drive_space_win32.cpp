#include "platform/drive_space.h"
#include "platform/win32/last_error.h"
#include "platform/win32/long_path.h"

namespace kestrova::platform {

std::optional<DriveSpace> drive_space(const std::filesystem::path& folder, std::error_code& error) {
    ULARGE_INTEGER available{};
    ULARGE_INTEGER total{};
    // Any folder of the volume will do, not only its root.
    if (!GetDiskFreeSpaceExW(win32::extended_path(folder).c_str(), &available, &total, nullptr)) {
        error = last_error();
        return std::nullopt;
    }
    error.clear();
    return DriveSpace{available.QuadPart, total.QuadPart};
}

}  // namespace kestrova::platform
