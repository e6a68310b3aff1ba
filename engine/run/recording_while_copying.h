#pragma once

// The versions of a run's copies, recorded while later files are still
// copying. A version is recorded only once a flush that began after its copy
// landed has succeeded (background_flush.h), so no catalogue entry reaches
// the disk before the copy it names; each flush's batch is one transaction
// on a catalogue connection of its own, made on the flushing thread.
//
// Copies are recorded in the order they were reported, each once its digest
// is done; the ones left when the copying ends are the run's to record. A
// failure to record stops the recording here and leaves the rest, the
// failed batch included, to the run, which meets the error again there.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/cancel_flag.h"
#include "engine/catalogue/database.h"
#include "engine/copy/digest_pipeline.h"

namespace kestrova {

// A version's entry with the size and digest of its copy as it lies (the
// scanned size when its status could not be read).
void take_digest_into(FileEntry& entry, DigestOutcome& outcome);

class RecordingWhileCopying {
public:
    RecordingWhileCopying(std::filesystem::path catalogue, DatabaseOptions options,
                          std::int64_t session_id, DigestPipeline& digests, CancelFlag cancel);
    ~RecordingWhileCopying();

    RecordingWhileCopying(const RecordingWhileCopying&) = delete;
    RecordingWhileCopying& operator=(const RecordingWhileCopying&) = delete;

    // A copy in place (its entry without a digest, the scanned size), with
    // its digest's ticket, reported when `flushes_begun` flushes had begun.
    void copy_in_place(FileEntry entry, std::size_t digest_ticket, std::uint64_t flushes_begun);

    // On the flushing thread, after flush `flush_number` succeeded: records
    // the copies it covered. Nothing after a cancel: the run records what
    // is left in one commit.
    void flushed(std::uint64_t flush_number);

    // What was recorded, once no flush runs any more.
    struct Recorded {
        // The copies recorded, from the first reported on.
        std::size_t count = 0;
        // The digests' held messages of the copies recorded, by path.
        std::unordered_map<std::string, std::vector<HeldMessage>> messages;
        // Why the recording stopped early, if it did.
        std::string error;
    };
    Recorded finish();

private:
    struct Waiting {
        FileEntry entry;
        std::size_t digest_ticket = 0;
        std::uint64_t flushes_begun = 0;
    };

    // The copies that flush `flush_number` covered and whose digests are
    // done, from the front; their held messages go to `messages`.
    std::vector<FileEntry> covered_by(
        std::uint64_t flush_number,
        std::unordered_map<std::string, std::vector<HeldMessage>>& messages);

    std::filesystem::path catalogue_;
    DatabaseOptions options_;
    std::int64_t session_id_;
    DigestPipeline& digests_;
    CancelFlag cancel_;
    std::unique_ptr<BackupDatabase> db_;  // only ever used on the flushing thread

    std::mutex mutex_;
    std::deque<Waiting> waiting_;  // reported, not yet taken for recording
    Recorded recorded_;
    bool stopped_ = false;
};

}  // namespace kestrova
