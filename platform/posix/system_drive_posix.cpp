// The system drive is the file system that holds "/": a location shares it
// when the nearest existing folder on its way has the same device number.

#include <sys/stat.h>

#include "platform/system_drive.h"

namespace kestrova::platform {
namespace {

constexpr const char* kRoot = "/";

}  // namespace

std::filesystem::path system_drive_root() {
    return kRoot;
}

std::string folder_tree_root_label(const std::filesystem::path& root) {
    return root.native() + " (File System)";
}

bool is_on_system_drive(const std::filesystem::path& location) {
    struct stat root_status {};
    if (::stat(kRoot, &root_status) != 0) {
        return false;
    }
    std::error_code error;
    std::filesystem::path current = std::filesystem::absolute(location, error);
    if (error) {
        return false;
    }
    current = current.lexically_normal();
    for (;;) {
        struct stat status {};
        if (::stat(current.c_str(), &status) == 0) {
            return status.st_dev == root_status.st_dev;
        }
        if (!current.has_relative_path()) {
            return false;
        }
        // "a/b/" has an empty file name: its parent is "a/b".
        const std::filesystem::path parent =
            current.has_filename() ? current.parent_path() : current.parent_path().parent_path();
        if (parent == current) {
            return false;
        }
        current = parent;
    }
}

}  // namespace kestrova::platform
