/*
 * Computes a file's MD5 as lower-case hex, with a time limit and one retry. calculate_md5 opens
 * the file, reads it chunk by chunk through FileReader and feeds an Md5Digest; if that takes too
 * long it starts again from the beginning with a larger chunk. Read errors travel as ReadFailure
 * and are caught inside, so the caller sees a log message and an empty result. The clock can be
 * passed in, and the limits are measured with it.
 */
#include "engine/content_digest.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <new>
#include <system_error>
#include <vector>

namespace kestrova::engine {

struct Md5Digest::Context {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    ~Context() { EVP_MD_CTX_free(ctx); }
};

Md5Digest::Md5Digest() : context_(std::make_unique<Context>()) {
    // The context is already held by context_, so throwing here still frees it; EVP_MD_CTX_free
    // accepts null.
    if (context_->ctx == nullptr) {
        throw std::bad_alloc();
    }
    reset();
}

Md5Digest::~Md5Digest() = default;

void Md5Digest::reset() {
    EVP_DigestInit_ex(context_->ctx, EVP_md5(), nullptr);
}

void Md5Digest::update(const void* data, std::size_t size) {
    EVP_DigestUpdate(context_->ctx, data, size);
}

// Finishing ends the running digest, so call reset() before feeding new data. Each byte gives two
// digits, high half first: 0xa7 becomes "a7".
std::string Md5Digest::hex_digest() {
    unsigned char raw[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context_->ctx, raw, &length);
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        hex.push_back(kDigits[raw[i] >> 4]);
        hex.push_back(kDigits[raw[i] & 0x0f]);
    }
    return hex;
}

// Only differences between two readings mean anything. The steady clock does not jump when the
// system time is changed.
double steady_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

namespace {

constexpr double kBytesPerMegabyte = 1'048'576.0;

// A read that failed: the operating system's error number.
struct ReadFailure {
    int error_number;
};

// Owns the descriptor and closes it on destruction, so it must not be closed elsewhere.
class FileReader {
public:
    explicit FileReader(int fd) : fd_(fd) {}
    ~FileReader() { ::close(fd_); }
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    // Fills `buffer` as far as the file allows; a short answer means the end.
    std::size_t read_chunk(std::vector<unsigned char>& buffer) {
        // One read() may return less than asked before the end of the file, so it repeats until
        // the buffer is full. The buffer must not be empty, because 0 is also the answer at the
        // end.
        std::size_t filled = 0;
        while (filled < buffer.size()) {
            const ssize_t got = ::read(fd_, buffer.data() + filled, buffer.size() - filled);
            if (got < 0) {
                // A signal interrupted the call before any data arrived; nothing is lost by asking
                // again.
                if (errno == EINTR) {
                    continue;
                }
                throw ReadFailure{errno};
            }
            if (got == 0) {
                break;
            }
            filled += static_cast<std::size_t>(got);
        }
        return filled;
    }

    void rewind() {
        if (::lseek(fd_, 0, SEEK_SET) < 0) {
            throw ReadFailure{errno};
        }
    }

    std::uint64_t size() const {
        struct stat info {};
        // Used for a log message, so a failure gives 0 instead of an error.
        return ::fstat(fd_, &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
    }

private:
    int fd_;
};

std::string error_text(int error_number) {
    return std::generic_category().message(error_number);
}

}  // namespace

std::optional<std::string> calculate_md5(const std::filesystem::path& file_path,
                                         spdlog::logger& logger, const DigestLimits& limits,
                                         const SecondsClock& clock) {
    const SecondsClock now = clock ? clock : SecondsClock(&steady_seconds);
    const std::string name = file_path.filename().string();
    const std::string path_text = file_path.string();

    Md5Digest digest;
    double start = now();
    std::uint64_t bytes_read = 0;

    int fd = -1;
    do {
        fd = ::open(file_path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        logger.warn("Cannot calculate MD5 for {}: {}", path_text, error_text(errno));
        return std::nullopt;
    }
    // From here on every way out closes the file.
    FileReader reader(fd);
#ifdef POSIX_FADV_SEQUENTIAL
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif

    try {
        std::vector<unsigned char> chunk(limits.first_chunk_bytes);
        while (const std::size_t got = reader.read_chunk(chunk)) {
            const double elapsed = now() - start;
            // Checked between chunks, so one read that hangs is not cut short. The chunk just read
            // is not yet in bytes_read.
            if (elapsed > limits.timeout_seconds) {
                logger.warn(
                    "MD5 calculation timeout ({:.1f}s) for {} ({:.1f}MB read so far). Retrying "
                    "with larger chunk size...",
                    elapsed, name, static_cast<double>(bytes_read) / kBytesPerMegabyte);
                // Digest and file position must go back together, or the first part of the file
                // would be hashed twice or left out.
                digest.reset();
                reader.rewind();
                start = now();
                std::vector<unsigned char> large(limits.retry_chunk_bytes);
                while (const std::size_t large_got = reader.read_chunk(large)) {
                    digest.update(large.data(), large_got);
                    // The retry gets twice the time: with a limit of 10 seconds it gives up after
                    // 20. The check also follows the last chunk, so a digest finished too late is
                    // dropped.
                    if (now() - start > 2 * limits.timeout_seconds) {
                        logger.error("MD5 calculation failed after retry for {}", name);
                        return std::nullopt;
                    }
                    if (large_got < large.size()) {
                        break;
                    }
                }
                // The second pass has hashed the whole file, so the outer loop must not go on.
                break;
            }
            digest.update(chunk.data(), got);
            bytes_read += got;
            // A short chunk is the end. With 4-byte chunks, 10 bytes arrive as 4, 4 and 2 and stop
            // here, while 8 bytes need a further read that returns 0.
            if (got < chunk.size()) {
                break;
            }
        }
    } catch (const ReadFailure& failure) {
        if (failure.error_number == ETIMEDOUT) {
            logger.error("{}: {}", error_text(failure.error_number), path_text);
        } else {
            logger.warn("Cannot calculate MD5 for {}: {}", path_text,
                        error_text(failure.error_number));
        }
        return std::nullopt;
    }

    // After a retry this covers the second pass alone, since start was set again.
    const double elapsed = now() - start;
    if (elapsed > limits.slow_seconds) {
        logger.warn("Slow MD5 calculation: {} ({:.1f}MB) took {:.1f}s", name,
                    static_cast<double>(reader.size()) / kBytesPerMegabyte, elapsed);
    }
    return digest.hex_digest();
}

std::optional<std::string> calculate_md5(const std::filesystem::path& file_path,
                                         spdlog::logger& logger, double timeout_seconds) {
    // The other limits keep their defaults.
    DigestLimits limits;
    limits.timeout_seconds = timeout_seconds;
    return calculate_md5(file_path, logger, limits);
}

}  // namespace kestrova::engine
