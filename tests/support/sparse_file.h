#pragma once

// Sparse files for the copy tests: a large size with a few runs of data and
// holes between them, which take no room on the drive. POSIX only, like the
// engine's tests.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace kestrova::test {

// A run of data written at `offset`.
struct DataAt {
    std::uint64_t offset = 0;
    std::string bytes;
};

// Makes `path` a file of `size` bytes holding only `runs`; the rest are
// holes.
inline void make_sparse_file(const std::filesystem::path& path, std::uint64_t size,
                             const std::vector<DataAt>& runs) {
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(file, 0) << path;
    ASSERT_EQ(::ftruncate(file, static_cast<off_t>(size)), 0);
    for (const DataAt& run : runs) {
        ASSERT_EQ(
            ::pwrite(file, run.bytes.data(), run.bytes.size(), static_cast<off_t>(run.offset)),
            static_cast<ssize_t>(run.bytes.size()));
    }
    ::close(file);
}

// The room `path` takes on its drive, in bytes.
inline std::uint64_t allocated_bytes(const std::filesystem::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return static_cast<std::uint64_t>(info.st_blocks) * 512;
}

// True when both files hold the same bytes, compared in large chunks.
inline bool same_bytes(const std::filesystem::path& left, const std::filesystem::path& right) {
    const int a = ::open(left.c_str(), O_RDONLY | O_CLOEXEC);
    const int b = ::open(right.c_str(), O_RDONLY | O_CLOEXEC);
    bool same = a >= 0 && b >= 0;
    std::vector<char> chunk_a(1 << 20);
    std::vector<char> chunk_b(1 << 20);
    while (same) {
        const ssize_t got_a = ::read(a, chunk_a.data(), chunk_a.size());
        const ssize_t got_b = ::read(b, chunk_b.data(), chunk_b.size());
        same = got_a == got_b && got_a >= 0 &&
               std::equal(chunk_a.begin(), chunk_a.begin() + got_a, chunk_b.begin());
        if (got_a <= 0) {
            break;
        }
    }
    ::close(a);
    ::close(b);
    return same;
}

}  // namespace kestrova::test
