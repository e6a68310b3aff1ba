#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/runtime_folder.h"
#include "platform/standard_folders.h"

namespace kestrova::platform {
namespace {

std::string describe_errno(const std::string& what, const std::filesystem::path& path, int error) {
    return what + " " + path.string() + ": " + std::strerror(error);
}

// Fixed rather than $TMPDIR: the environment differs between launches of
// the same user, the lock must not.
constexpr const char* kRuntimeBase = "/tmp";

// Makes sure `folder` is a real folder of ours that nobody else can enter.
// An existing folder with looser permission bits is tightened; anything else
// (a link, a file, another owner) is refused rather than trusted.
std::string check_private_folder(const std::filesystem::path& folder) {
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return describe_errno("cannot create the runtime folder", folder, errno);
    }
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) {
        return describe_errno("cannot inspect the runtime folder", folder, errno);
    }
    if (S_ISLNK(info.st_mode) || !S_ISDIR(info.st_mode)) {
        return "the runtime folder " + folder.string() + " is not a folder";
    }
    if (info.st_uid != ::geteuid()) {
        return "the runtime folder " + folder.string() + " belongs to another user";
    }
    if ((info.st_mode & 0077) != 0 && ::chmod(folder.c_str(), 0700) != 0) {
        return describe_errno("cannot restrict the runtime folder", folder, errno);
    }
    return {};
}

}  // namespace

std::filesystem::path runtime_folder_path() {
    const std::filesystem::path base =
        environment_value(kTestRuntimeBaseVariable).value_or(kRuntimeBase);
    return base / ("kestrova-" + std::to_string(::geteuid()));
}

FolderResult runtime_folder() {
    const std::filesystem::path folder = runtime_folder_path();
    std::string error = check_private_folder(folder);
    if (!error.empty()) {
        return {{}, std::move(error)};
    }
    return {folder, {}};
}

}  // namespace kestrova::platform
