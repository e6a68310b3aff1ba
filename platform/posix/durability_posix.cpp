#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/durability.h"

namespace kestrova::platform {

FlushResult flush_file_system(const std::filesystem::path& path) {
    // One syncfs of the whole file system costs far less than an fsync per
    // copied file, and also covers the folder entries of the renames.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return {false, std::strerror(errno)};
    }
    FlushResult result{true, {}};
    if (::syncfs(fd) != 0) {
        result = {false, std::strerror(errno)};
    }
    ::close(fd);
    return result;
}

}  // namespace kestrova::platform
