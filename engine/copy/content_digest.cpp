#include "engine/copy/content_digest.h"

#include <openssl/evp.h>

#include <chrono>
#include <new>
#include <system_error>
#include <vector>

#include "platform/file_io.h"
#include "platform/path_text.h"

namespace kestrova {

// Owns the OpenSSL context, so the unique_ptr in Md5Digest frees it, also when the constructor
// throws after a failed allocation.
struct Md5Digest::Context {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    ~Context() { EVP_MD_CTX_free(ctx); }
};

Md5Digest::Md5Digest() : context_(std::make_unique<Context>()) {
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

// Writes each raw byte as two digits, high half first: 0x3f becomes "3f", so MD5's 16 bytes give
// 32 characters. Finalising ends the OpenSSL operation, so reset() must come before any further
// update().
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

double steady_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

namespace {

constexpr double kBytesPerMegabyte = 1'048'576.0;
// What a digest reads before it looks at the cancel flag.
constexpr std::uint64_t kDigestedDespiteCancel = 1'048'576;

// A read that failed, with the system's error.
struct ReadFailure {
    std::error_code error;
};

class FileReader {
public:
    explicit FileReader(platform::OpenFile& file) : file_(file) {}

    // Fills `buffer` as far as the file allows; a short answer means the end.
    std::size_t read_chunk(std::vector<unsigned char>& buffer) {
        std::size_t filled = 0;
        // One read may bring less than was asked for without being at the end. Reading on until
        // the buffer is full or a read brings 0 bytes lets callers take a short chunk as the last
        // one.
        while (filled < buffer.size()) {
            std::error_code error;
            const std::size_t got =
                file_.read(buffer.data() + filled, buffer.size() - filled, error);
            if (error) {
                throw ReadFailure{error};
            }
            if (got == 0) {
                break;
            }
            filled += got;
        }
        return filled;
    }

    void rewind() {
        std::error_code error;
        file_.rewind(error);
        if (error) {
            throw ReadFailure{error};
        }
    }

    // Needed only for the text of the slow-digest warning, so an error here does not cost the
    // digest.
    std::uint64_t size() const {
        std::error_code ignored;
        return file_.size(ignored);
    }

private:
    platform::OpenFile& file_;
};

}  // namespace

std::optional<std::string> calculate_md5(const std::filesystem::path& file_path,
                                         spdlog::logger& logger, const DigestLimits& limits,
                                         const SecondsClock& clock) {
    const SecondsClock now = clock ? clock : SecondsClock(&steady_seconds);
    const std::string name = platform::path_to_utf8(file_path.filename());
    const std::string shown_path = platform::path_to_utf8(file_path);

    Md5Digest digest;
    double start = now();
    std::uint64_t bytes_read = 0;
    // A small file is digested whole even after a cancel: it costs less
    // than a version without a digest.
    const auto cancelled = [&](std::uint64_t read_so_far) {
        if (read_so_far < kDigestedDespiteCancel || !limits.cancel.requested()) {
            return false;
        }
        logger.debug("MD5 calculation of {} given up: the backup was cancelled", name);
        return true;
    };

    std::error_code open_error;
    platform::OpenFile file = platform::open_for_reading(file_path, open_error);
    if (open_error) {
        logger.warn("Cannot calculate MD5 for {}: {}", shown_path, open_error.message());
        return std::nullopt;
    }
    FileReader reader(file);

    try {
        std::vector<unsigned char> chunk(limits.first_chunk_bytes);
        while (const std::size_t got = reader.read_chunk(chunk)) {
            const double elapsed = now() - start;
            if (elapsed > limits.timeout_seconds) {
                logger.warn(
                    "MD5 calculation timeout ({:.1f}s) for {} ({:.1f}MB read so far). Retrying "
                    "with larger chunk size...",
                    elapsed, name, static_cast<double>(bytes_read) / kBytesPerMegabyte);
                digest.reset();
                reader.rewind();
                start = now();
                std::vector<unsigned char> large(limits.retry_chunk_bytes);
                while (const std::size_t large_got = reader.read_chunk(large)) {
                    // A retry is never of a small file.
                    if (cancelled(kDigestedDespiteCancel)) {
                        return std::nullopt;
                    }
                    digest.update(large.data(), large_got);
                    if (now() - start > 2 * limits.timeout_seconds) {
                        logger.error("MD5 calculation failed after retry for {}", name);
                        return std::nullopt;
                    }
                    if (large_got < large.size()) {
                        break;
                    }
                }
                break;
            }
            if (cancelled(bytes_read)) {
                return std::nullopt;
            }
            digest.update(chunk.data(), got);
            bytes_read += got;
            if (got < chunk.size()) {
                break;
            }
        }
    } catch (const ReadFailure& failure) {
        if (failure.error == std::errc::timed_out) {
            logger.error("{}: {}", failure.error.message(), shown_path);
        } else {
            logger.warn("Cannot calculate MD5 for {}: {}", shown_path, failure.error.message());
        }
        return std::nullopt;
    }

    const double elapsed = now() - start;
    if (elapsed > limits.slow_seconds) {
        logger.warn("Slow MD5 calculation: {} ({:.1f}MB) took {:.1f}s", name,
                    static_cast<double>(reader.size()) / kBytesPerMegabyte, elapsed);
    }
    return digest.hex_digest();
}

std::optional<std::string> calculate_md5(const std::filesystem::path& file_path,
                                         spdlog::logger& logger, double timeout_seconds) {
    DigestLimits limits;
    limits.timeout_seconds = timeout_seconds;
    // Passing a DigestLimits selects the other overload, which falls back to the steady clock.
    return calculate_md5(file_path, logger, limits);
}

}  // namespace kestrova
