// The built-in copy primitive: the source's runs of data copied in the
// kernel where it can (or read and written where a digest is asked or the
// kernel cannot), its holes left as holes. A sparse file, such as a virtual
// disk of 10 GiB with a few MiB written, then takes no more room in the
// backup than on its own drive, and copies in the time of its data.

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <system_error>
#include <vector>

#include "engine/copy/content_digest.h"
#include "engine/copy/stall_guarded_copy.h"
#include "platform/file_io.h"

namespace kestrova {
namespace {

constexpr std::size_t kBufferBytes = 256 * 1024;
// The most the kernel copies in one call: a cancel is looked at in between,
// so a copy of gigabytes stops within a fraction of a second.
constexpr std::uint64_t kKernelChunkBytes = 32 * 1024 * 1024;

bool cancel_requested(const CopyStreams& streams) {
    return streams.cancel != nullptr && streams.cancel->requested();
}

class RunCopier {
public:
    RunCopier(const CopyStreams& streams, std::string* digest_hex)
        : streams_(streams),
          in_(streams.source),
          out_(streams.destination),
          in_kernel_(digest_hex == nullptr) {
        if (digest_hex != nullptr) {
            digest_ = std::make_unique<Md5Digest>();
        }
    }

    // Moves up to `length` bytes from the current positions; answers how
    // many (fewer when the source ended or a cancel came: see `cancelled`).
    // Sets `error` on failure.
    std::uint64_t move(std::uint64_t length, std::error_code& error) {
        std::uint64_t moved = 0;
        while (in_kernel_ && moved < length && !stop()) {
            const std::uint64_t part = std::min(length - moved, kKernelChunkBytes);
            const std::uint64_t done = platform::copy_in_kernel(in_, out_, part, error);
            moved += done;
            if (error) {
                return moved;
            }
            // The kernel gave up or the source ended: reads go on from here.
            in_kernel_ = done == part;
        }
        if (buffer_.empty() && moved < length) {
            buffer_.resize(kBufferBytes);
        }
        while (moved < length && !stop()) {
            const std::size_t want =
                static_cast<std::size_t>(std::min<std::uint64_t>(buffer_.size(), length - moved));
            const std::size_t got = in_.read(buffer_.data(), want, error);
            if (error || got == 0) {
                break;
            }
            if (digest_) {
                digest_->update(buffer_.data(), got);
            }
            out_.write_all(buffer_.data(), got, error);
            if (error) {
                break;
            }
            moved += got;
        }
        return moved;
    }

    // Passes over a hole of `length` bytes from the current positions to
    // `to`: nothing is written, the digest takes its zeros.
    void skip_hole(std::uint64_t length, std::uint64_t to, std::error_code& error) {
        static constexpr std::array<unsigned char, 64 * 1024> kZeros{};
        if (digest_) {
            for (std::uint64_t left = length; left > 0;) {
                const std::size_t part =
                    static_cast<std::size_t>(std::min<std::uint64_t>(left, kZeros.size()));
                digest_->update(kZeros.data(), part);
                left -= part;
            }
        }
        in_.seek(to, error);
        if (!error) {
            out_.seek(to, error);
        }
    }

    // Reads and writes whatever is left until the source ends; most often
    // nothing, which costs one small read.
    void move_rest(std::error_code& error) {
        in_kernel_ = false;
        std::array<unsigned char, 4096> first;
        const std::size_t got = in_.read(first.data(), first.size(), error);
        if (error || got == 0) {
            return;
        }
        if (digest_) {
            digest_->update(first.data(), got);
        }
        out_.write_all(first.data(), got, error);
        if (!error) {
            move(std::numeric_limits<std::uint64_t>::max(), error);
        }
    }

    // True once a cancel stopped the copy.
    bool cancelled() const { return cancelled_; }

    void finish(std::string* digest_hex) {
        if (digest_) {
            *digest_hex = digest_->hex_digest();
        }
    }

private:
    bool stop() {
        cancelled_ = cancelled_ || cancel_requested(streams_);
        return cancelled_;
    }

    const CopyStreams& streams_;
    platform::OpenFile& in_;
    platform::OpenFile& out_;
    bool in_kernel_;
    std::unique_ptr<Md5Digest> digest_;
    std::vector<unsigned char> buffer_;
    bool cancelled_ = false;
};

}  // namespace

std::string copy_bytes(const CopyStreams& streams, std::string* digest_hex) {
    RunCopier copier(streams, digest_hex);
    std::error_code error;
    const std::uint64_t size = streams.source_size;
    std::uint64_t position = 0;
    bool hole_skipped = false;
    while (position < size) {
        const auto run = platform::next_data_run(streams.source, position, size, error);
        if (error) {
            return error.message();
        }
        const std::uint64_t data_begin = run ? run->begin : size;
        if (data_begin > position) {
            copier.skip_hole(data_begin - position, data_begin, error);
            if (error) {
                return error.message();
            }
            position = data_begin;
            hole_skipped = true;
        }
        if (!run) {
            break;
        }
        const std::uint64_t length = run->end - run->begin;
        const std::uint64_t moved = copier.move(length, error);
        if (error) {
            return error.message();
        }
        if (copier.cancelled()) {
            return std::string(kCopyCancelledError);
        }
        position += moved;
        if (moved < length) {
            break;  // the source is shorter than it was
        }
    }
    if (hole_skipped) {
        // Nothing was written over the last hole: the copy still ends short.
        streams.destination.set_size(position, error);
        if (error) {
            return error.message();
        }
    }
    // What the source grew by since it was opened, or all of a pseudo file,
    // which reports no size.
    copier.move_rest(error);
    if (error) {
        return error.message();
    }
    if (copier.cancelled()) {
        return std::string(kCopyCancelledError);
    }
    copier.finish(digest_hex);
    return {};
}

}  // namespace kestrova
