/*
 * Owns a file descriptor and supplies the steps of copying a file: opening, a temporary file
 * beside the destination, finding the runs of data, moving bytes inside the kernel, and carrying
 * over times and permissions. The steps share the descriptors' file positions: `next_data_run`
 * leaves the source at the start of a run, and `copy_in_kernel` goes on from wherever both files
 * stand. Failures are written to `error`, which is not cleared on success, so callers should pass
 * in an empty one.
 */
#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>

#include "platform/file_io.h"
#include "platform/posix/last_error.h"

namespace kestrova::platform {
namespace {

// Errors after which the next, plainer way of copying is tried.
bool try_another_way(int error_number) {
    // For example EXDEV, when the two files lie on different file systems, or ENOSYS, when the
    // kernel lacks the call. An error such as a full disk would meet the plainer way too, so it is
    // reported instead.
    return error_number == EXDEV || error_number == ENOSYS || error_number == EINVAL ||
           error_number == EOPNOTSUPP || error_number == EPERM || error_number == EBADF;
}

// At most 1 GiB per call: 2.5 GiB go in steps of 1, 1 and 0.5 GiB.
constexpr std::uint64_t kKernelCopyStep = std::uint64_t{1} << 30;

// Copies with `step(bytes)` until `length` bytes moved or the source gave
// nothing more; answers the bytes moved. Stops early, without an error, when
// the caller should go on with a plainer way from the current offsets.
template <typename Step>
std::uint64_t kernel_copy(std::uint64_t length, Step step, std::error_code& error) {
    std::uint64_t moved = 0;
    while (moved < length) {
        const ssize_t step_moved =
            step(static_cast<std::size_t>(std::min(length - moved, kKernelCopyStep)));
        if (step_moved > 0) {
            moved += static_cast<std::uint64_t>(step_moved);
            continue;
        }
        if (step_moved == 0) {
            // The end, or a file of a pseudo file system, which gives
            // nothing to in-kernel copies (and may report size 0): it is
            // read instead.
            break;
        }
        if (errno == EINTR) {
            continue;
        }
        if (!try_another_way(errno)) {
            error = last_error();
        }
        // Fewer bytes than `length` with `error` still empty tells the caller to carry on another
        // way.
        break;
    }
    return moved;
}

}  // namespace

OpenFile::~OpenFile() {
    if (is_open()) {
        ::close(file_);
    }
}

// The other object is left closed, so that each descriptor has one owner and is closed once.
OpenFile::OpenFile(OpenFile&& other) noexcept : file_(std::exchange(other.file_, kClosed)) {}

OpenFile& OpenFile::operator=(OpenFile&& other) noexcept {
    // Without this test, moving an object onto itself would close its descriptor and then keep the
    // stale number.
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

// Returns 0 both at the end of the file and on a failure, so `error` tells them apart. It may
// return fewer bytes than `size` before the end.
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
    // One write may take only part of the bytes; the next starts after those already written.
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
    seek(0, error);
}

void OpenFile::seek(std::uint64_t offset, std::error_code& error) {
    if (::lseek(file_, static_cast<off_t>(offset), SEEK_SET) < 0) {
        error = last_error();
    }
}

void OpenFile::set_size(std::uint64_t size, std::error_code& error) {
    while (::ftruncate(file_, static_cast<off_t>(size)) != 0) {
        if (errno != EINTR) {
            error = last_error();
            return;
        }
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
    // Marked closed before the result is known: Linux frees the descriptor even when close reports
    // an error, and a second close could hit a file opened since.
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
    // File names are commonly limited to 255 bytes. The dot, 200 bytes and the six random
    // characters make 207, which leaves 48 for `marker`.
    constexpr std::size_t kMaxNameBytes = 200;
    std::string name = destination.filename().string();
    if (name.size() > kMaxNameBytes) {
        name.resize(kMaxNameBytes);
    }
    std::filesystem::path folder = destination.parent_path();
    // A bare file name has no parent; the temporary file then goes into the current folder, where
    // the destination is too.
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
    // mkostemp has replaced the X's in `text`, so it now holds the real name.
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
    // Belongs after the last write to the copy, since a later write would renew its modification
    // time.
    const timespec times[2] = {info.st_atim, info.st_mtim};
    if (::futimens(copy.native(), times) != 0) {
        error = last_error();
    }
}

// Finds the next stretch of data at or after `offset`, as its start and end, or nothing when only
// a hole is left. With 12288 bytes of which the first 8192 are a hole, offset 0 gives 8192 to
// 12288, and offset 12288 gives nothing.
std::optional<DataRun> next_data_run(OpenFile& file, std::uint64_t offset, std::uint64_t size,
                                     std::error_code& error) {
    if (offset >= size) {
        return std::nullopt;
    }
    const int fd = file.native();
    // A file with room for all its bytes has no holes: most files, spared
    // the look-ups.
    struct stat info {};
    // st_blocks counts units of 512 bytes. This way out does not seek, so the file must already
    // stand at `offset`.
    if (::fstat(fd, &info) == 0 && static_cast<std::uint64_t>(info.st_blocks) * 512 >=
                                       static_cast<std::uint64_t>(info.st_size)) {
        return DataRun{offset, size};
    }
    const off_t data = ::lseek(fd, static_cast<off_t>(offset), SEEK_DATA);
    if (data < 0) {
        if (errno == ENXIO) {
            return std::nullopt;  // a hole up to the end
        }
        if (errno != EINVAL && errno != EOPNOTSUPP) {
            error = last_error();
            return std::nullopt;
        }
        // No hole information: the rest is data.
        file.seek(offset, error);
        return DataRun{offset, size};
    }
    if (static_cast<std::uint64_t>(data) >= size) {
        return std::nullopt;
    }
    // A failed search treats the rest as data, which is correct though it may copy zeros. The
    // search itself moves the file position, hence the seek back to the run's start. The end is
    // capped at `size` in case the file has grown.
    const off_t hole = ::lseek(fd, data, SEEK_HOLE);
    const std::uint64_t end = hole < 0 ? size : std::min(static_cast<std::uint64_t>(hole), size);
    file.seek(static_cast<std::uint64_t>(data), error);
    return DataRun{static_cast<std::uint64_t>(data), end};
}

// Tries copy_file_range, then sendfile for what is left. Null offsets make both calls use and
// advance the files' own positions, so the second resumes where the first stopped. A result below
// `length` without an error leaves the remainder to be read and written by the caller.
std::uint64_t copy_in_kernel(OpenFile& source, OpenFile& destination, std::uint64_t length,
                             std::error_code& error) {
    const int in = source.native();
    const int out = destination.native();
    std::uint64_t moved = kernel_copy(
        length,
        [&](std::size_t step) { return ::copy_file_range(in, nullptr, out, nullptr, step, 0); },
        error);
    if (moved < length && !error) {
        moved += kernel_copy(
            length - moved, [&](std::size_t step) { return ::sendfile(out, in, nullptr, step); },
            error);
    }
    return moved;
}

}  // namespace kestrova::platform
