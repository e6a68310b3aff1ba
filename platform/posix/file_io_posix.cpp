#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "platform/file_io.h"
#include "platform/posix/last_error.h"

namespace kestrova::platform {
namespace {

// Errors after which the next, plainer way of copying is tried.
bool try_another_way(int error_number) {
    return error_number == EXDEV || error_number == ENOSYS || error_number == EINVAL ||
           error_number == EOPNOTSUPP || error_number == EPERM || error_number == EBADF;
}

constexpr std::size_t kKernelCopyStep = std::size_t{1} << 30;

// Copies with `step` until the end; false when the caller should go on
// with a plainer way from the current offsets.
template <typename Step>
bool kernel_copy(Step step, std::error_code& error) {
    bool moved_any = false;
    while (true) {
        const ssize_t moved = step();
        if (moved > 0) {
            moved_any = true;
            continue;
        }
        if (moved == 0) {
            // Files of pseudo file systems give nothing to in-kernel copies
            // (and may report size 0): they are read instead.
            return moved_any;
        }
        if (errno == EINTR) {
            continue;
        }
        if (!try_another_way(errno)) {
            error = last_error();
        }
        return false;
    }
}

}  // namespace

OpenFile::~OpenFile() {
    if (is_open()) {
        ::close(file_);
    }
}

OpenFile::OpenFile(OpenFile&& other) noexcept : file_(std::exchange(other.file_, kClosed)) {}

OpenFile& OpenFile::operator=(OpenFile&& other) noexcept {
    if (this != &other) {
        if (is_open()) {
            ::close(file_);
        }
        file_ = std::exchange(other.file_, kClosed);
    }
    return *this;
}

bool OpenFile::is_open() const {
    return file_ >= 0;
}

std::size_t OpenFile::read(void* buffer, std::size_t size, std::error_code& error) {
    while (true) {
        const ssize_t got = ::read(file_, buffer, size);
        if (got >= 0) {
            return static_cast<std::size_t>(got);
        }
        if (errno != EINTR) {
            error = last_error();
            return 0;
        }
    }
}

void OpenFile::write_all(const void* buffer, std::size_t size, std::error_code& error) {
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    std::size_t written = 0;
    while (written < size) {
        const ssize_t put = ::write(file_, bytes + written, size - written);
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            error = last_error();
            return;
        }
        written += static_cast<std::size_t>(put);
    }
}

void OpenFile::rewind(std::error_code& error) {
    if (::lseek(file_, 0, SEEK_SET) < 0) {
        error = last_error();
    }
}

std::uint64_t OpenFile::size(std::error_code& error) const {
    struct stat info {};
    if (::fstat(file_, &info) != 0) {
        error = last_error();
        return 0;
    }
    return static_cast<std::uint64_t>(info.st_size);
}

void OpenFile::close(std::error_code& error) {
    if (is_open() && ::close(std::exchange(file_, kClosed)) != 0) {
        error = last_error();
    }
}

OpenFile open_for_reading(const std::filesystem::path& path, std::error_code& error) {
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        error = last_error();
        return OpenFile();
    }
#ifdef POSIX_FADV_SEQUENTIAL
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
    return OpenFile(fd);
}

TemporaryFile create_temporary_beside(const std::filesystem::path& destination,
                                      std::string_view marker, std::error_code& error) {
    constexpr std::size_t kMaxNameBytes = 200;
    std::string name = destination.filename().string();
    if (name.size() > kMaxNameBytes) {
        name.resize(kMaxNameBytes);
    }
    std::filesystem::path folder = destination.parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    std::string text = (folder / ("." + name + std::string(marker) + "XXXXXX")).string();
    // mkostemp creates with O_EXCL: never an existing file, never through a
    // link.
    const int fd = ::mkostemp(text.data(), O_CLOEXEC);
    if (fd < 0) {
        error = last_error();
        return {};
    }
    return {std::filesystem::path(std::move(text)), OpenFile(fd)};
}

void copy_times_and_permissions(const OpenFile& source, OpenFile& copy, std::error_code& error) {
    struct stat info {};
    if (::fstat(source.native(), &info) != 0) {
        error = last_error();
        return;
    }
    // The copy belongs to whoever runs the backup, not to the source's
    // owner: no set-user-ID or set-group-ID bit.
    if (::fchmod(copy.native(), info.st_mode & 01777) != 0) {
        error = last_error();
        return;
    }
    const timespec times[2] = {info.st_atim, info.st_mtim};
    if (::futimens(copy.native(), times) != 0) {
        error = last_error();
    }
}

bool copy_in_kernel(OpenFile& source, OpenFile& destination, std::error_code& error) {
    const int in = source.native();
    const int out = destination.native();
    if (kernel_copy(
            [&] { return ::copy_file_range(in, nullptr, out, nullptr, kKernelCopyStep, 0); },
            error)) {
        return true;
    }
    if (error) {
        return false;
    }
    return kernel_copy([&] { return ::sendfile(out, in, nullptr, kKernelCopyStep); }, error);
}

}  // namespace kestrova::platform
