#pragma once

// The bytes a run's built-in copy has copied of the bytes it has to copy,
// for a front end's time remaining. The counts go to a callback of the
// front end rather than into the log: they come several times a second
// for as long as a copy lasts, and only a display needs them.
//
// Copied counts the files whose copies landed and the part of the file
// being watched that is written so far (never more than its size). A file
// that cannot be copied leaves the bytes to copy, so the two meet at the
// end whatever failed.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace kestrova {

// (bytes copied, bytes to copy), on the run's own thread.
using ByteProgressCallback = std::function<void(std::uint64_t copied, std::uint64_t total)>;

// How often the counts are handed on at most while a copy lasts; its start
// and its end are always handed on.
inline constexpr std::chrono::milliseconds kByteProgressInterval{250};

class ByteProgress {
public:
    // An empty callback makes every call do nothing.
    ByteProgress(ByteProgressCallback callback, std::uint64_t total,
                 std::chrono::milliseconds interval);

    // The copy begins: the counts are handed on at once.
    void begin();
    // The next file in the order of the request, of `size` bytes.
    void file_started(std::uint64_t size);
    // The watched file has `written` bytes so far.
    void file_growing(std::uint64_t written);
    void file_copied();
    void file_not_copied();
    // The copy has ended: the counts are handed on at once.
    void end();

private:
    void hand_on(bool now);

    ByteProgressCallback callback_;
    std::uint64_t total_;
    std::chrono::milliseconds interval_;
    std::uint64_t landed_ = 0;
    std::uint64_t current_size_ = 0;
    std::uint64_t current_written_ = 0;
    std::optional<std::chrono::steady_clock::time_point> handed_on_at_;
};

}  // namespace kestrova
