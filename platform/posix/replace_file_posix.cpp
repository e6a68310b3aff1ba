/*
 * Writes content to a temporary file in the target's own folder, sets its mode, flushes it and
 * only then renames it over the target. A failure at any of these steps removes the temporary file
 * and leaves the target as it was.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/posix/replace_file.h"

namespace kestrova::platform::posix {

bool write_all(int descriptor, std::string_view content) {
    std::size_t written = 0;
    while (written < content.size()) {
        const ssize_t step =
            ::write(descriptor, content.data() + written, content.size() - written);
        if (step < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        // A write may take only part of the data: if 4 of 10 bytes go out, the next round starts
        // at offset 4 with 6 left.
        written += static_cast<std::size_t>(step);
    }
    return true;
}

std::string describe_error(int error_number, const std::filesystem::path& file) {
    return std::string(std::strerror(error_number)) + ": " + file.native();
}

std::optional<std::string> replace_file(const std::filesystem::path& file, std::string_view content,
                                        mode_t mode) {
    // mkostemp makes a new file of our own (O_EXCL), never one planted there.
    std::string temporary = file.native() + ".XXXXXX";
    // mkostemp replaces the six X's in place, so `temporary` then holds the real name that the
    // rename and unlink calls need.
    const int descriptor = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (descriptor < 0) {
        return describe_error(errno, file);
    }
    // fchmod, unlike the mode of a new file, is not narrowed by the umask.
    const bool written = write_all(descriptor, content) && ::fchmod(descriptor, mode) == 0 &&
                         ::fsync(descriptor) == 0;
    // The && chain stops at the first failing step, so errno belongs to it; close and unlink could
    // overwrite it.
    const int write_error = errno;
    ::close(descriptor);
    if (!written) {
        ::unlink(temporary.c_str());
        return describe_error(write_error, file);
    }
    if (::rename(temporary.c_str(), file.c_str()) != 0) {
        const int rename_error = errno;
        ::unlink(temporary.c_str());
        return describe_error(rename_error, file);
    }
    return std::nullopt;
}

}  // namespace kestrova::platform::posix
