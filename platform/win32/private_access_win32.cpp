// The backup's folders and catalogue on Windows keep the access rules they
// inherit from the drive: there are no modes to set.

#include "platform/private_access.h"

namespace kestrova::platform {

bool create_private_folder(const std::filesystem::path& folder, std::error_code& error) {
    error.clear();
    if (std::filesystem::create_directory(folder, error)) {
        return true;
    }
    if (error) {
        std::error_code status_error;
        if (std::filesystem::is_directory(folder, status_error)) {
            error.clear();
        }
    }
    return false;
}

bool make_private_if_owned(const std::filesystem::path& /*path*/) {
    return false;
}

}  // namespace kestrova::platform
