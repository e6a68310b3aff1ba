#pragma once

// The content digest of a backup copy: its MD5 as 32 lower-case hexadecimal
// digits. A slow drive must not hold a run on one file for long, so the
// reading is given up after fixed time limits.

#include <spdlog/logger.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/cancel_flag.h"

namespace kestrova {

// An incremental MD5 (OpenSSL EVP), for code that sees a file's bytes go by,
// such as a copy that digests what it writes.
class Md5Digest {
public:
    Md5Digest();
    ~Md5Digest();
    Md5Digest(const Md5Digest&) = delete;
    Md5Digest& operator=(const Md5Digest&) = delete;

    void update(const void* data, std::size_t size);
    // The digest of everything added so far; the object is then spent.
    std::string hex_digest();
    // Starts again with no bytes.
    void reset();

private:
    struct Context;
    std::unique_ptr<Context> context_;
};

// A monotonic clock in seconds; only differences between readings count.
using SecondsClock = std::function<double()>;

// The steady clock of the process.
double steady_seconds();

struct DigestLimits {
    double timeout_seconds = 10.0;  // first pass; the retry pass gets twice as long
    double slow_seconds = 5.0;      // a pass longer than this is reported as slow
    std::size_t first_chunk_bytes = 8'192;
    std::size_t retry_chunk_bytes = 1'048'576;
    // Looked at with the time limits once the first MiB is read: a raised
    // flag gives the digest of a larger file up.
    CancelFlag cancel{};
};

// Computes the MD5 of `file_path`, reading it in 8,192-byte chunks; a first
// pass that runs over the time limit is started again with 1,048,576-byte
// chunks and twice the limit. Returns nothing when the file cannot be read
// or the second pass also runs over, or a cancel gives it up; every failure
// and slow digest is logged on `logger` (the engine's "BackupEngine"). The
// limits and the cancel flag are looked at only between chunks. `clock` defaults to
// `steady_seconds`.
std::optional<std::string> calculate_md5(const std::filesystem::path& file_path,
                                         spdlog::logger& logger, const DigestLimits& limits = {},
                                         const SecondsClock& clock = {});

// The same with the product's limits and only the first time limit given.
std::optional<std::string> calculate_md5(const std::filesystem::path& file_path,
                                         spdlog::logger& logger, double timeout_seconds);

}  // namespace kestrova
