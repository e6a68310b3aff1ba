#pragma once

// The request to stop a backup run: the front end raises it, and every part
// of the run looks at it where stopping is safe (between files, between
// catalogue batches, between the chunks of a long copy or digest). Copies of
// a flag share one state, so a copy thread that outlives the run never
// points at anything that is gone.

#include <atomic>
#include <memory>

namespace kestrova {

class CancelFlag {
public:
    CancelFlag() : requested_(std::make_shared<std::atomic<bool>>(false)) {}

    // From any thread; it stays raised.
    void request() const { requested_->store(true, std::memory_order_relaxed); }
    bool requested() const { return requested_->load(std::memory_order_relaxed); }

private:
    std::shared_ptr<std::atomic<bool>> requested_;
};

// What the run and its copies say when they stopped for a cancel.
inline constexpr const char* kBackupCancelledMessage = "Backup cancelled by user.";

}  // namespace kestrova
