#include "engine/copy/stall_guarded_copy.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <vector>

#include "engine/copy/content_digest.h"
#include "engine/copy/copy_state.h"
#include "engine/copy/detached_workers.h"
#include "engine/copy/folders_below.h"
#include "platform/file_io.h"

namespace kestrova {
namespace {

using Clock = std::chrono::steady_clock;

// Sets the whole outcome under one lock, so the watcher cannot see `finished` without the result
// that belongs to it. Details such as folder_error or md5 must be stored before this call, because
// the watcher may return right after it.
void finish(CopyState& state, bool success, std::string error) {
    std::lock_guard lock(state.mutex);
    state.success = success;
    state.error = std::move(error);
    state.finished = true;
    state.committing = false;
    state.changed.notify_all();
}

std::string lower_case(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

void remove_quietly(const std::filesystem::path& file) {
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
}

}  // namespace

CopyOptions copy_settings(const CopyOptions& options) {
    CopyOptions settings;
    settings.compute_md5 = options.compute_md5;
    settings.create_folders_below = options.create_folders_below;
    settings.copy_primitive = options.copy_primitive;
    settings.expected_md5 = options.expected_md5;
    settings.cancel = options.cancel;
    return settings;
}

void run_copy(const std::shared_ptr<CopyState>& state, const std::filesystem::path& source,
              const std::filesystem::path& dest, const CopyOptions& options) {
    const bool compute_md5 = options.compute_md5 || options.expected_md5.has_value();
    std::error_code error;
    if (!options.create_folders_below.empty()) {
        error = create_folders_below(options.create_folders_below, dest.parent_path());
        if (error) {
            {
                std::lock_guard lock(state->mutex);
                state->folder_error = error.message();
            }
            finish(*state, false, error.message());
            return;
        }
    }
    platform::OpenFile in = platform::open_for_reading(source, error);
    const std::uint64_t size = error ? 0 : in.size(error);
    if (error) {
        {
            std::lock_guard lock(state->mutex);
            state->source_unreadable = true;
        }
        finish(*state, false, error.message());
        return;
    }
    platform::TemporaryFile out =
        platform::create_temporary_beside(dest, kTemporaryCopyMarker, error);
    if (error) {
        finish(*state, false, error.message());
        return;
    }
    {
        std::lock_guard lock(state->mutex);
        state->temporary = out.path;
        state->total = size;
        state->cancelled = options.cancel.requested();
        if (state->abandoned || state->cancelled) {
            out.file = platform::OpenFile();
            remove_quietly(out.path);
            state->error = std::string(kCopyCancelledError);
            state->finished = true;
            state->changed.notify_all();
            return;
        }
    }

    std::string digest;
    const CopyStreams streams{in, out.file, size, &options.cancel};
    std::string failure = options.copy_primitive
                              ? options.copy_primitive(streams, compute_md5 ? &digest : nullptr)
                              : copy_bytes(streams, compute_md5 ? &digest : nullptr);
    if (failure.empty()) {
        platform::copy_times_and_permissions(in, out.file, error);
    }
    if (failure.empty() && !error) {
        out.file.close(error);
    }
    if (failure.empty() && error) {
        failure = error.message();
    }
    const bool mismatch =
        failure.empty() && options.expected_md5 && digest != lower_case(*options.expected_md5);
    if (mismatch) {
        failure = "the bytes do not match the expected digest";
    }

    {
        std::lock_guard lock(state->mutex);
        if (state->abandoned || !failure.empty()) {
            out.file = platform::OpenFile();
            remove_quietly(out.path);
            state->success = false;
            state->cancelled = failure == kCopyCancelledError;
            state->error = std::move(failure);
            state->digest_mismatch = mismatch;
            state->finished = true;
            state->changed.notify_all();
            return;
        }
        state->committing = true;
    }
    std::filesystem::rename(out.path, dest, error);
    if (error) {
        remove_quietly(out.path);
        finish(*state, false, error.message());
        return;
    }
    {
        std::lock_guard lock(state->mutex);
        if (compute_md5) {
            state->md5 = std::move(digest);
        }
    }
    finish(*state, true, {});
}

CopyResult watch_copy_state(const std::shared_ptr<CopyState>& state, const CopyOptions& options) {
    CopyResult result;
    const auto poll_interval = std::chrono::duration_cast<Clock::duration>(options.poll_interval);
    std::uint64_t last_size = 0;
    auto stall_start = Clock::now();
    std::unique_lock lock(state->mutex);
    while (!state->changed.wait_for(lock, poll_interval, [&] { return state->finished; })) {
        const auto temporary = state->temporary;
        const std::uint64_t total = state->total;
        lock.unlock();

        std::uint64_t current = 0;
        if (!temporary.empty()) {
            std::error_code gone;
            const std::uintmax_t size = std::filesystem::file_size(temporary, gone);
            current = gone ? 0 : static_cast<std::uint64_t>(size);
        }
        const bool grew = current > last_size;
        if (grew) {
            last_size = current;
            stall_start = Clock::now();
            if (options.progress_callback && total > 0) {
                const double share = static_cast<double>(current) / static_cast<double>(total);
                options.progress_callback(current, total, static_cast<int>(share * 100.0));
            }
        }
        const bool stalled = !grew && Clock::now() - stall_start > options.stall_timeout;

        lock.lock();
        // A complete copy being renamed into place is waited for instead. A
        // copy thread stops by itself at a cancel; one stuck in a read or
        // write is left behind as a stalled one is.
        const bool cancelled = options.cancel.requested();
        if ((stalled || cancelled) && !state->finished && !state->committing) {
            state->abandoned = true;
            result.stalled = stalled && !cancelled;
            result.cancelled = cancelled;
            return result;
        }
    }

    result.copied = state->success;
    result.error = state->error;
    result.folder_error = state->folder_error;
    result.source_unreadable = state->source_unreadable;
    result.digest_mismatch = state->digest_mismatch;
    result.cancelled = state->cancelled;
    result.md5 = state->md5;
    const std::uint64_t total = state->total;
    lock.unlock();
    if (result.copied && options.progress_callback) {
        options.progress_callback(total, total, 100);
    }
    return result;
}

CopyResult copy_file_guarded(const std::filesystem::path& source, const std::filesystem::path& dest,
                             const CopyOptions& options) {
    auto state = std::make_shared<CopyState>();
    try {
        // Everything is captured by value, because the thread may still run after this call has
        // returned on a stall.
        run_detached([state, source, dest, settings = copy_settings(options)] {
            run_copy(state, source, dest, settings);
        });
    } catch (const std::system_error& failure) {
        // Without a thread nothing would ever set `finished`, so the failure is returned here
        // instead of being watched for.
        CopyResult result;
        result.error = failure.what();
        return result;
    }
    return watch_copy_state(state, options);
}

namespace {
// The characters that mkostemp chooses at the end of a temporary name.
constexpr std::size_t kRandomPart = 6;
}  // namespace

bool is_temporary_copy_name(std::string_view name) {
    // "." + at least one byte of the destination's name + marker + six
    // characters chosen by mkostemp (letters and digits).
    if (name.size() < 2 + kTemporaryCopyMarker.size() + kRandomPart || name.front() != '.') {
        return false;
    }
    // Counting from the end finds the right marker even if the destination's own name contains it.
    // The length check above keeps this subtraction from wrapping below zero.
    const std::size_t marker_at = name.size() - kRandomPart - kTemporaryCopyMarker.size();
    if (name.substr(marker_at, kTemporaryCopyMarker.size()) != kTemporaryCopyMarker) {
        return false;
    }
    for (const char c : name.substr(name.size() - kRandomPart)) {
        const bool letter_or_digit =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!letter_or_digit) {
            return false;
        }
    }
    return true;
}

bool is_temporary_copy_of(std::string_view name, std::string_view destination_name) {
    // The exact length matters: a temporary file of "a.txt.bak" also starts with ".a.txt", but is
    // four bytes too long for "a.txt".
    return name.size() == 1 + destination_name.size() + kTemporaryCopyMarker.size() + kRandomPart &&
           is_temporary_copy_name(name) &&
           name.substr(1, destination_name.size()) == destination_name;
}

bool copy_file_with_timeout(const std::filesystem::path& source, const std::filesystem::path& dest,
                            double stall_timeout, const CopyProgressCallback& progress_callback) {
    CopyOptions options;
    options.stall_timeout = std::chrono::duration<double>(stall_timeout);
    options.progress_callback = progress_callback;
    return copy_file_guarded(source, dest, options).copied;
}

}  // namespace kestrova
