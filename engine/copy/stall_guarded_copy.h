#pragma once

// engine/copy/ owns getting the bytes of a run into the backup: the
// stall-guarded copy of one file, the copy crew and detached copy threads,
// the built-in copy of a run, the content digest, flushing while copying,
// and the external mirror tool.
//
// The stall-guarded copy of one file. A copy that hangs (typically on a
// network or cloud-synchronised drive) is given up once its destination has
// not grown for the stall limit, instead of blocking the whole run.
//
// The bytes go into a temporary file beside the destination, which is
// renamed into place only when it is complete: a stalled or failed copy
// never leaves a partial file at the destination, and an older complete
// copy there stays as it was. The copy keeps the source's modification time
// (to the nanosecond) and permission bits.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/cancel_flag.h"
#include "platform/file_io.h"

namespace kestrova {

// (bytes copied so far, total bytes, percent). Called on the caller's
// thread only.
using CopyProgressCallback =
    std::function<void(std::uint64_t copied, std::uint64_t total, int percent)>;

// The open files a copy primitive works on: the source, opened for reading,
// and the new, empty temporary file, opened for writing.
struct CopyStreams {
    platform::OpenFile& source;
    platform::OpenFile& destination;
    std::uint64_t source_size = 0;  // at the start; the source may still grow
    // Looked at between chunks; a raised flag ends the copy with
    // kCopyCancelledError. None: the copy runs to its end.
    const CancelFlag* cancel = nullptr;
};

// The error of a primitive that stopped for a cancel.
inline constexpr std::string_view kCopyCancelledError = "copy cancelled";

// Moves the bytes of a copy. Returns an empty text on success, else the
// error text. When `digest_hex` is not null the primitive also fills it with
// the MD5 of the bytes it wrote.
using CopyPrimitive =
    std::function<std::string(const CopyStreams& streams, std::string* digest_hex)>;

// The built-in primitive: the system's in-kernel copy where it has one,
// else reads and writes; reads and writes with the digest when one is asked.
std::string copy_bytes(const CopyStreams& streams, std::string* digest_hex);

struct CopyOptions {
    // Seconds without growth of the temporary file after which the copy is
    // given up.
    std::chrono::duration<double> stall_timeout{120.0};
    // How long the caller waits on the copy thread at a time. A copy that
    // ends is noticed at once, not at the next interval.
    std::chrono::duration<double> poll_interval{0.5};
    CopyProgressCallback progress_callback;
    // Also compute the MD5 of the bytes written, so the run need not read
    // the copy again for its digest.
    bool compute_md5 = false;
    // Create the destination's missing folders first, on the copy's own
    // thread (making a folder can wait on the disk too), but only below this
    // folder, which must exist (engine/copy/folders_below.h). Empty: none.
    std::filesystem::path create_folders_below;
    // Empty: `copy_bytes`. Tests put a primitive here that stalls.
    CopyPrimitive copy_primitive;
    // The MD5 (lower-case hex) the bytes must have: a copy whose bytes
    // differ is not put in place and fails with `digest_mismatch`.
    std::optional<std::string> expected_md5;
    // A raised flag abandons the copy: its thread stops at the next chunk
    // and removes its temporary file, and the watcher answers `cancelled`
    // at once (a complete copy being renamed into place is waited for).
    CancelFlag cancel{};
};

struct CopyResult {
    bool copied = false;             // the complete copy is at the destination
    bool stalled = false;            // given up because it stopped growing
    std::string error;               // why it failed (not set for a stall)
    std::string folder_error;        // set when the destination's folder could not be made
    bool source_unreadable = false;  // the source could not be opened (gone, no access)
    bool digest_mismatch = false;    // the bytes did not have CopyOptions::expected_md5
    bool cancelled = false;          // given up for CopyOptions::cancel
    std::optional<std::string> md5;  // with `compute_md5`, after success
};

// Copies `source` to `dest` on a thread of its own (a detached worker kept
// from the previous copy when one is idle) and watches it. A stalled copy
// returns at once; its thread is left behind, never renames its file into
// place and removes it when it ends.
CopyResult copy_file_guarded(const std::filesystem::path& source, const std::filesystem::path& dest,
                             const CopyOptions& options);

// The mark in the name of a copy's temporary file: "." + the destination's
// name + this + six random characters.
inline constexpr std::string_view kTemporaryCopyMarker = ".kvtmp-";

// True when `name` has the form of a copy's temporary file. A copy cut off
// by a crash leaves such a file behind.
bool is_temporary_copy_name(std::string_view name);

// True when `name` has the form of a temporary file of a copy to the
// destination named `destination_name`.
bool is_temporary_copy_of(std::string_view name, std::string_view destination_name);

// The run's form: true when the copy finished, false when it stalled or
// failed (the caller cannot tell them apart).
bool copy_file_with_timeout(const std::filesystem::path& source, const std::filesystem::path& dest,
                            double stall_timeout = 120.0,
                            const CopyProgressCallback& progress_callback = {});

}  // namespace kestrova
