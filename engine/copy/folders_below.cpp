/*
 * Creates a folder path level by level under an existing base, after checking by text alone that
 * the path lies below it, and stops at the first error.
 */
#include "engine/copy/folders_below.h"

#include "platform/private_access.h"

namespace kestrova {
namespace fs = std::filesystem;

std::error_code create_folders_below(const fs::path& base, const fs::path& folder,
                                     FirstLevelAccess first_level) {
    // With base /b, the folder /b/x/../y gives y, while /c gives ../c and is refused.
    const fs::path relative = folder.lexically_normal().lexically_relative(base.lexically_normal());
    if (relative.empty() || *relative.begin() == "..") {
        return std::make_error_code(std::errc::invalid_argument);
    }
    std::error_code error;
    if (!fs::is_directory(base, error)) {
        return error ? error : std::make_error_code(std::errc::no_such_file_or_directory);
    }
    fs::path current = base;
    bool first = true;
    for (const fs::path& part : relative) {
        if (part.empty() || part == ".") {
            continue;
        }
        current /= part;
        // In the default case, create_directory returns false without an error for a folder that
        // already exists, so that level passes and the loop goes on.
        if (first && first_level == FirstLevelAccess::owner_only) {
            platform::create_private_folder(current, error);
        } else if (!fs::create_directory(current, error) && !error &&
                   !fs::is_directory(current, error)) {
            // A file where the folder should be.
            error = std::make_error_code(std::errc::not_a_directory);
        }
        if (error) {
            return error;
        }
        first = false;
    }
    return {};
}

}  // namespace kestrova
