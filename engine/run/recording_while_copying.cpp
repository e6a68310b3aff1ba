#include "engine/run/recording_while_copying.h"

#include <exception>
#include <utility>

namespace kestrova {

void take_digest_into(FileEntry& entry, DigestOutcome& outcome) {
    entry.file_size = outcome.size.value_or(entry.file_size);
    entry.md5_hash = std::move(outcome.md5);
}

RecordingWhileCopying::RecordingWhileCopying(std::filesystem::path catalogue,
                                             DatabaseOptions options, std::int64_t session_id,
                                             DigestPipeline& digests, CancelFlag cancel)
    : catalogue_(std::move(catalogue)),
      options_(std::move(options)),
      session_id_(session_id),
      digests_(digests),
      cancel_(std::move(cancel)) {}

RecordingWhileCopying::~RecordingWhileCopying() = default;

void RecordingWhileCopying::copy_in_place(FileEntry entry, std::size_t digest_ticket,
                                          std::uint64_t flushes_begun) {
    std::lock_guard lock(mutex_);
    if (!stopped_) {
        waiting_.push_back({std::move(entry), digest_ticket, flushes_begun});
    }
}

std::vector<FileEntry> RecordingWhileCopying::covered_by(
    std::uint64_t flush_number,
    std::unordered_map<std::string, std::vector<HeldMessage>>& messages) {
    std::vector<FileEntry> batch;
    std::lock_guard lock(mutex_);
    for (const Waiting& copy : waiting_) {
        if (copy.flushes_begun >= flush_number) {
            break;  // landed after this flush began
        }
        std::optional<DigestOutcome> digest = digests_.peek(copy.digest_ticket);
        if (!digest) {
            break;  // the order is kept: the rest waits for the next flush
        }
        FileEntry entry = copy.entry;
        if (!digest->messages.empty()) {
            messages.emplace(entry.relative_path, std::move(digest->messages));
        }
        take_digest_into(entry, *digest);
        batch.push_back(std::move(entry));
    }
    return batch;
}

void RecordingWhileCopying::flushed(std::uint64_t flush_number) {
    {
        std::lock_guard lock(mutex_);
        if (stopped_ || cancel_.requested()) {
            return;
        }
    }
    std::unordered_map<std::string, std::vector<HeldMessage>> messages;
    const std::vector<FileEntry> batch = covered_by(flush_number, messages);
    if (batch.empty()) {
        return;
    }
    std::string error;
    try {
        if (!db_) {
            db_ = std::make_unique<BackupDatabase>(catalogue_, options_);
        }
        db_->batch_add_files(batch, session_id_);
    } catch (const std::exception& failure) {
        error = failure.what();
    }
    std::vector<std::size_t> recorded_tickets;
    {
        std::lock_guard lock(mutex_);
        if (!error.empty()) {
            // The batch stays unrecorded: the run records it with the rest.
            stopped_ = true;
            recorded_.error = std::move(error);
            return;
        }
        recorded_.count += batch.size();
        recorded_.messages.merge(messages);
        recorded_tickets.reserve(batch.size());
        for (std::size_t i = 0; i < batch.size(); ++i) {
            recorded_tickets.push_back(waiting_.front().digest_ticket);
            waiting_.pop_front();
        }
    }
    // Their digests are not needed again.
    for (const std::size_t ticket : recorded_tickets) {
        (void)digests_.take(ticket);
    }
}

RecordingWhileCopying::Recorded RecordingWhileCopying::finish() {
    db_.reset();
    std::lock_guard lock(mutex_);
    stopped_ = true;
    waiting_.clear();
    return std::exchange(recorded_, {});
}

}  // namespace kestrova
