/*
 * Creates folders that only their owner can enter and tightens the permission bits of existing
 * paths the effective user owns.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/private_access.h"

namespace kestrova::platform {
namespace {

constexpr mode_t kPrivateFolder = 0700;
constexpr mode_t kPrivateFile = 0600;
constexpr mode_t kModeBits = 07777;

}  // namespace

// True means this call made the folder. False with `error` clear means a folder, or a link to one,
// was already there; its permission bits are left as they are.
bool create_private_folder(const std::filesystem::path& folder, std::error_code& error) {
    error.clear();
    if (::mkdir(folder.c_str(), kPrivateFolder) != 0) {
        // Saved at once, because the is_directory check below may change errno.
        const int code = errno;
        std::error_code status_error;
        if (code == EEXIST && std::filesystem::is_directory(folder, status_error)) {
            return false;
        }
        error.assign(code, std::generic_category());
        return false;
    }
    // The umask may have taken bits away, even the owner's own.
    (void)::chmod(folder.c_str(), kPrivateFolder);
    return true;
}

bool make_private_if_owned(const std::filesystem::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || info.st_uid != ::geteuid()) {
        return false;
    }
    mode_t wanted = 0;
    if (S_ISDIR(info.st_mode)) {
        wanted = kPrivateFolder;
    } else if (S_ISREG(info.st_mode)) {
        wanted = kPrivateFile;
    } else {
        return false;  // a link, or nothing Kestrova makes
    }
    // The mask drops the file type but keeps the setuid, setgid and sticky bits: a folder with
    // 02700 differs from 0700 and goes on to chmod.
    if ((info.st_mode & kModeBits) == wanted) {
        return true;
    }
    return ::chmod(path.c_str(), wanted) == 0;
}

}  // namespace kestrova::platform
