#pragma once

// The MD5 of a whole stored copy, read in large chunks without a time
// limit, for checks that read every copy of a backup: the reader reports
// the bytes as they go by and stops at a cancel.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "engine/cancel_flag.h"
#include "platform/file_io.h"

namespace kestrova {

struct WholeFileDigest {
    std::optional<std::string> md5;  // 32 lower-case hex digits; none on failure or cancel
    std::uint64_t bytes_read = 0;
    std::string error;  // why the copy could not be read
    bool cancelled = false;
};

// `on_bytes` (may be empty) hears each chunk's size as it is read, on the
// calling thread.
WholeFileDigest digest_whole_file(const std::filesystem::path& file, const CancelFlag& cancel,
                                  const std::function<void(std::uint64_t)>& on_bytes = {});

// The same for a file already open, read from its current position.
WholeFileDigest digest_whole_file(platform::OpenFile& file, const CancelFlag& cancel,
                                  const std::function<void(std::uint64_t)>& on_bytes = {});

}  // namespace kestrova
