#include "platform/file_system.h"

namespace kestrova::platform {

std::filesystem::path resolved_absolute(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error) {
        absolute = path;
    }
    // weakly_canonical resolves links along the part that exists and keeps
    // the rest as given, so a missing source folder still has a usable path.
    std::filesystem::path resolved = std::filesystem::weakly_canonical(absolute, error);
    if (error) {
        resolved = absolute.lexically_normal();
    }
    while (!resolved.has_filename() && resolved.has_relative_path()) {
        resolved = resolved.parent_path();
    }
    return resolved;
}

}  // namespace kestrova::platform
