#include "engine/copy/byte_progress.h"

#include <algorithm>
#include <utility>

namespace kestrova {

ByteProgress::ByteProgress(ByteProgressCallback callback, std::uint64_t total,
                           std::chrono::milliseconds interval)
    : callback_(std::move(callback)), total_(total), interval_(interval) {}

void ByteProgress::begin() {
    hand_on(true);
}

void ByteProgress::file_started(std::uint64_t size) {
    current_size_ = size;
    current_written_ = 0;
}

void ByteProgress::file_growing(std::uint64_t written) {
    // A file that grew since the scan is copied whole but counted at its
    // scanned size, so copied never passes the bytes to copy.
    current_written_ = std::min(written, current_size_);
    hand_on(false);
}

void ByteProgress::file_copied() {
    landed_ += current_size_;
    current_size_ = 0;
    current_written_ = 0;
    hand_on(false);
}

void ByteProgress::file_not_copied() {
    total_ -= current_size_;
    current_size_ = 0;
    current_written_ = 0;
    hand_on(false);
}

void ByteProgress::end() {
    hand_on(true);
}

void ByteProgress::hand_on(bool now) {
    if (!callback_) {
        return;
    }
    const auto at = std::chrono::steady_clock::now();
    if (!now && handed_on_at_ && at - *handed_on_at_ < interval_) {
        return;
    }
    handed_on_at_ = at;
    callback_(landed_ + current_written_, total_);
}

}  // namespace kestrova
