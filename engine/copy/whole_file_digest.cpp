#include "engine/copy/whole_file_digest.h"

#include <system_error>
#include <vector>

#include "engine/copy/content_digest.h"
#include "platform/file_io.h"

namespace kestrova {

namespace {

// Large enough that the system call per chunk costs nothing against the
// digest, small enough to stay in the processor's cache.
constexpr std::size_t kChunkBytes = 256 * 1024;

}  // namespace

WholeFileDigest digest_whole_file(const std::filesystem::path& file, const CancelFlag& cancel,
                                  const std::function<void(std::uint64_t)>& on_bytes) {
    std::error_code error;
    platform::OpenFile open = platform::open_for_reading(file, error);
    if (error) {
        WholeFileDigest result;
        result.error = error.message();
        return result;
    }
    return digest_whole_file(open, cancel, on_bytes);
}

WholeFileDigest digest_whole_file(platform::OpenFile& file, const CancelFlag& cancel,
                                  const std::function<void(std::uint64_t)>& on_bytes) {
    WholeFileDigest result;
    // One buffer per thread: a check of many small files would otherwise
    // spend its time clearing new buffers.
    thread_local std::vector<unsigned char> chunk(kChunkBytes);
    Md5Digest digest;
    std::error_code error;
    while (true) {
        if (cancel.requested()) {
            result.cancelled = true;
            return result;
        }
        const std::size_t got = file.read(chunk.data(), chunk.size(), error);
        if (error) {
            result.error = error.message();
            return result;
        }
        if (got == 0) {
            break;
        }
        digest.update(chunk.data(), got);
        result.bytes_read += got;
        if (on_bytes) {
            on_bytes(got);
        }
    }
    result.md5 = digest.hex_digest();
    return result;
}

}  // namespace kestrova
