#pragma once

// Plain file input and output for the engine's copies and digests: files
// read and written through their open handle, a new temporary file beside a
// destination, the source's times and permission bits given to a copy, the
// data runs of a file with holes, and the system's in-kernel copy where it
// has one.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

namespace kestrova::platform {

// The system's handle of an open file: a descriptor here, a HANDLE on
// Windows.
#ifdef _WIN32
using NativeFile = void*;
#else
using NativeFile = int;
#endif

// An open file, closed when it goes.
class OpenFile {
public:
    OpenFile() = default;
    explicit OpenFile(NativeFile file) : file_(file) {}
    ~OpenFile();
    OpenFile(OpenFile&& other) noexcept;
    OpenFile& operator=(OpenFile&& other) noexcept;
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    bool is_open() const;
    NativeFile native() const { return file_; }

    // Reads up to `size` bytes from the current position; 0 at the end.
    std::size_t read(void* buffer, std::size_t size, std::error_code& error);
    // Writes all `size` bytes at the current position.
    void write_all(const void* buffer, std::size_t size, std::error_code& error);
    // Back to the first byte.
    void rewind(std::error_code& error);
    // To byte `offset` from the start.
    void seek(std::uint64_t offset, std::error_code& error);
    // Makes the file `size` bytes long: what it grows by reads as zeros and,
    // where the file system keeps holes, takes no space.
    void set_size(std::uint64_t size, std::error_code& error);
    std::uint64_t size(std::error_code& error) const;
    // Closes now, reporting an error the system held back until the close
    // (a late write-back on a network drive).
    void close(std::error_code& error);

private:
#ifdef _WIN32
    // INVALID_HANDLE_VALUE; a pointer made from a number cannot be constexpr.
    static inline const NativeFile kClosed = reinterpret_cast<NativeFile>(-1);
#else
    static constexpr NativeFile kClosed = -1;
#endif
    NativeFile file_ = kClosed;
};

// Opens `path` for reading from start to end.
OpenFile open_for_reading(const std::filesystem::path& path, std::error_code& error);

struct TemporaryFile {
    std::filesystem::path path;
    OpenFile file;  // open for writing, empty
};

// Creates a new, empty file in the folder of `destination`, named "." +
// the destination's name (cut to a length every file system takes) +
// `marker` + six random letters and digits. It is always a new file: never
// an existing one, never through a link.
TemporaryFile create_temporary_beside(const std::filesystem::path& destination,
                                      std::string_view marker, std::error_code& error);

// Gives `copy` the modification and access times (to the nanosecond where
// the file system keeps them) and the permission bits of `source`; a
// set-user-ID or set-group-ID bit is not carried over.
void copy_times_and_permissions(const OpenFile& source, OpenFile& copy, std::error_code& error);

// A run of data of a file, bytes [begin, end).
struct DataRun {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
};

// The first run of data at or after `offset` of a file of `size` bytes;
// none when only a hole follows up to `size`. Holes (the unwritten parts of
// a sparse file, such as a virtual disk) read as zeros but take no space.
// Where the system does not tell holes from data, the rest of the file is
// one run. The file's position must be at `offset`; it is left at the
// run's beginning.
std::optional<DataRun> next_data_run(OpenFile& file, std::uint64_t offset, std::uint64_t size,
                                     std::error_code& error);

// Copies up to `length` bytes from the current position of `source` to the
// current position of `destination` inside the kernel; both positions move
// on by what was copied. Answers how many bytes were copied: fewer than
// `length` when the source ended, when the system has no such copy for
// these files or the source gave it nothing (a pseudo file) - the caller
// then goes on with plain reads and writes - or on a real failure, which
// sets `error`.
std::uint64_t copy_in_kernel(OpenFile& source, OpenFile& destination, std::uint64_t length,
                             std::error_code& error);

}  // namespace kestrova::platform
