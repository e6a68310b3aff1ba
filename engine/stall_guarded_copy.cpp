/*
 * Copies one file on a detached thread while the caller polls the growing temporary file and gives
 * up once it stops growing for too long. start_copy launches run_copy, and watch_copy then waits
 * on the CopyState that both threads share under its mutex. The bytes go to a temporary file
 * beside the destination, which is renamed over it only when complete, so a failed or abandoned
 * copy leaves the destination as it was. Two flags settle the race between the threads: a watcher
 * may set `abandoned` only until the worker has set `committing`.
 */
#include "engine/stall_guarded_copy.h"

#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <system_error>
#include <vector>

#include "engine/content_digest.h"
#include "engine/copy_state.h"
#include "engine/detached_workers.h"

namespace kestrova::engine {
namespace {

using Clock = std::chrono::steady_clock;

std::string error_text(int error_number) {
    return std::generic_category().message(error_number);
}

// Owns one descriptor and closes it on every return path of run_copy. A negative value means
// nothing is held, and copying is disabled because two owners would close the same number twice.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { close(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // Closes now and reports the error a late write-back may give.
    int close() {
        int result = 0;
        if (fd_ >= 0) {
            result = ::close(fd_);
        }
        // Cleared even when the close failed: Linux has released the number by then, and a second
        // close could hit a descriptor another thread has just opened.
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

// The temporary file's template: hidden, beside the destination, named
// after it, short enough for any file system's name limit.
std::string temporary_template(const std::filesystem::path& dest) {
    constexpr std::size_t kMaxNameBytes = 200;
    std::string name = dest.filename().string();
    // The cut counts bytes, so a 250-byte name keeps its first 200 and leaves room for the dot,
    // the marker and the six random characters.
    if (name.size() > kMaxNameBytes) {
        name.resize(kMaxNameBytes);
    }
    auto folder = dest.parent_path();
    // A bare file name has no parent path. The temporary file must still share the destination's
    // folder, since rename cannot cross file systems.
    if (folder.empty()) {
        folder = ".";
    }
    return (folder / ("." + name + std::string(kTemporaryCopyMarker) + "XXXXXX")).string();
}

// Publishes the outcome in one locked step, so a watcher that sees `finished` also sees the
// matching success and error. It takes the mutex itself, so callers must have released it.
void finish(CopyState& state, bool success, std::string error) {
    std::lock_guard lock(state.mutex);
    state.success = success;
    state.error = std::move(error);
    state.finished = true;
    state.committing = false;
    state.changed.notify_all();
}

}  // namespace

// Runs on the detached thread and reports solely through `state`, since the watcher may have left
// long before a blocked call returns. Each early return therefore has to mark the state finished
// first.
void run_copy(const std::shared_ptr<CopyState>& state, const std::filesystem::path& source,
              const std::filesystem::path& dest, const CopyOptions& options) {
    const bool compute_md5 = options.compute_md5;
    if (options.create_parent_folders) {
        std::error_code folder_error;
        std::filesystem::create_directories(dest.parent_path(), folder_error);
        if (folder_error) {
            {
                std::lock_guard lock(state->mutex);
                // Kept apart from the general error so the result can tell a folder that could not
                // be made from a failed copy. It is set before finish wakes the watcher.
                state->folder_error = folder_error.message();
            }
            finish(*state, false, folder_error.message());
            return;
        }
    }
    Fd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) {
        finish(*state, false, error_text(errno));
        return;
    }
    struct stat source_info {};
    // Asks the open descriptor rather than the path, so size, mode and times belong to the very
    // file being read even if the path is replaced meanwhile.
    if (::fstat(in.get(), &source_info) != 0) {
        finish(*state, false, error_text(errno));
        return;
    }

    // mkostemp creates with O_EXCL, so it never writes through a link or
    // into someone else's file.
    std::string name = temporary_template(dest);
    // mkostemp overwrites the six X characters inside `name`, so the real path can be taken from
    // it only after this call.
    Fd out(::mkostemp(name.data(), O_CLOEXEC));
    if (out.get() < 0) {
        finish(*state, false, error_text(errno));
        return;
    }
    const std::filesystem::path temporary = name;
    {
        std::lock_guard lock(state->mutex);
        // From here the watcher can measure progress. Until then it sees an empty path and counts
        // zero bytes, so time spent blocked in the opens above also runs against the stall limit.
        state->temporary = temporary;
        state->total = static_cast<std::uint64_t>(source_info.st_size);
        // The watcher may have given up while an open was blocked; the new file is then removed
        // before any byte is copied.
        if (state->abandoned) {
            ::unlink(temporary.c_str());
            state->finished = true;
            return;
        }
    }

    std::string digest;
    const CopyStreams streams{in.get(), out.get(), static_cast<std::uint64_t>(source_info.st_size)};
    // Both ways of copying answer with an empty string on success and fill the digest only when
    // given a place for it.
    std::string error = options.copy_primitive
                            ? options.copy_primitive(streams, compute_md5 ? &digest : nullptr)
                            : copy_bytes(streams, compute_md5 ? &digest : nullptr);

    // Permission bits without set-user-ID and set-group-ID: the copy belongs
    // to whoever runs the backup, not to the source's owner.
    if (error.empty() && ::fchmod(out.get(), source_info.st_mode & 01777) != 0) {
        error = error_text(errno);
    }
    if (error.empty()) {
        // Set after the data is written, because each write would move the modification time
        // again.
        const timespec times[2] = {source_info.st_atim, source_info.st_mtim};
        if (::futimens(out.get(), times) != 0) {
            error = error_text(errno);
        }
    }
    // Closed before the rename because some file systems report a failed write only here. An
    // earlier error is kept, as it is nearer the cause.
    if (out.close() != 0 && error.empty()) {
        error = error_text(errno);
    }

    {
        std::lock_guard lock(state->mutex);
        // The check and the setting of `committing` share one lock, so a watcher cannot give up
        // between them and report a stall for a file that then appears.
        if (state->abandoned || !error.empty()) {
            ::unlink(temporary.c_str());
            state->success = false;
            state->error = std::move(error);
            state->finished = true;
            state->changed.notify_all();
            return;
        }
        state->committing = true;
    }
    // Done without the lock so a slow rename does not block the watcher. It replaces an existing
    // destination in one step, and errno is saved because the unlink may change it.
    if (::rename(temporary.c_str(), dest.c_str()) != 0) {
        const int rename_error = errno;
        ::unlink(temporary.c_str());
        finish(*state, false, error_text(rename_error));
        return;
    }
    {
        std::lock_guard lock(state->mutex);
        // Stored before finish, so the digest is in place when the watcher wakes.
        if (compute_md5) {
            state->md5 = std::move(digest);
        }
    }
    finish(*state, true, {});
}

namespace {

// Copies from the current offsets of both descriptors, so it can also complete what an in-kernel
// copy began. The digest covers the bytes as read from the source, and `digest_hex` is written
// only after the whole file has gone through.
std::string read_write_copy(const CopyStreams& streams, std::string* digest_hex) {
    constexpr std::size_t kBufferBytes = 256 * 1024;
    std::vector<unsigned char> buffer(kBufferBytes);
    std::unique_ptr<Md5Digest> digest;
    if (digest_hex != nullptr) {
        digest = std::make_unique<Md5Digest>();
    }
    while (true) {
        const ssize_t got = ::read(streams.source_fd, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return error_text(errno);
        }
        if (got == 0) {
            break;
        }
        if (digest) {
            digest->update(buffer.data(), static_cast<std::size_t>(got));
        }
        std::size_t written = 0;
        // A write may take less than it was offered: if 100000 of 262144 bytes go out, the next
        // round offers the remaining 162144 from where it stopped.
        while (written < static_cast<std::size_t>(got)) {
            const ssize_t put = ::write(streams.destination_fd, buffer.data() + written,
                                        static_cast<std::size_t>(got) - written);
            if (put < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return error_text(errno);
            }
            written += static_cast<std::size_t>(put);
        }
    }
    if (digest) {
        *digest_hex = digest->hex_digest();
    }
    return {};
}

// Errors after which the next, plainer way of copying is tried.
bool try_another_way(int error_number) {
    // These say that the call does not suit this pair of files or this kernel. Others, such as
    // ENOSPC or EIO, would strike a plain write too and end the copy.
    return error_number == EXDEV || error_number == ENOSYS || error_number == EINVAL ||
           error_number == EOPNOTSUPP || error_number == EPERM || error_number == EBADF;
}

// 1 GiB asked for per call. If each call moves all it can, a 2.5 GiB file takes three calls, and a
// fourth returning 0 marks the end.
constexpr std::size_t kKernelCopyStep = std::size_t{1} << 30;

// Copies in the kernel with `step`; false when the caller should go on with
// a plainer way from the current offsets. `error` is set on a hard failure.
template <typename Step>
bool kernel_copy(Step step, std::string& error) {
    bool moved_any = false;
    while (true) {
        const ssize_t moved = step();
        if (moved > 0) {
            moved_any = true;
            continue;
        }
        if (moved == 0) {
            // Files of pseudo file systems give nothing to in-kernel
            // copies (and may report size 0): read them instead.
            return moved_any;
        }
        if (errno == EINTR) {
            continue;
        }
        if (!try_another_way(errno)) {
            error = error_text(errno);
        }
        // With `error` still empty this means "try the next way"; bytes already moved stay valid,
        // as the offsets stand just behind them.
        return false;
    }
}

}  // namespace

std::string copy_bytes(const CopyStreams& streams, std::string* digest_hex) {
    if (digest_hex != nullptr) {
        // The digest needs the bytes in our hands: one pass reads, digests
        // and writes them.
        return read_write_copy(streams, digest_hex);
    }
    std::string error;
    // The null offsets make the kernel use and advance the descriptors' own positions, which lets
    // each later way resume where this one stopped. An empty source moves nothing in either kernel
    // call and succeeds in the read loop, which meets the end at once.
    if (kernel_copy(
            [&] {
                return ::copy_file_range(streams.source_fd, nullptr, streams.destination_fd,
                                         nullptr, kKernelCopyStep, 0);
            },
            error)) {
        return {};
    }
    if (!error.empty()) {
        return error;
    }
    if (kernel_copy(
            [&] {
                return ::sendfile(streams.destination_fd, streams.source_fd, nullptr,
                                  kKernelCopyStep);
            },
            error)) {
        return {};
    }
    if (!error.empty()) {
        return error;
    }
    return read_write_copy(streams, nullptr);
}

StartedCopy start_copy(const std::filesystem::path& source, const std::filesystem::path& dest,
                       const CopyOptions& options) {
    StartedCopy started;
    // Shared ownership, because after a stall the thread may outlive both the watcher and the
    // StartedCopy.
    auto state = std::make_shared<CopyState>();
    // The thread keeps only what the copy needs, not the caller's progress
    // callback.
    CopyOptions thread_options;
    thread_options.compute_md5 = options.compute_md5;
    thread_options.create_parent_folders = options.create_parent_folders;
    thread_options.copy_primitive = options.copy_primitive;
    try {
        run_detached([state, source, dest, thread_options = std::move(thread_options)] {
            run_copy(state, source, dest, thread_options);
        });
    } catch (const std::system_error& failure) {
        // `state_` stays empty here, which is how watch_copy recognises a copy that never began
        // and returns this text.
        started.start_error_ = failure.what();
        return started;
    }
    started.state_ = std::move(state);
    return started;
}

CopyResult watch_copy(StartedCopy& started, const CopyOptions& options) {
    // Taking the state out keeps the destructor of `started` from marking the copy abandoned, and
    // makes a second watch answer "copy was not started".
    const std::shared_ptr<CopyState> state = std::move(started.state_);
    if (!state) {
        CopyResult result;
        result.error =
            started.start_error_.empty() ? "copy was not started" : std::move(started.start_error_);
        return result;
    }
    return watch_copy_state(state, options);
}

CopyResult watch_copy_state(const std::shared_ptr<CopyState>& state, const CopyOptions& options) {
    CopyResult result;
    const auto poll_interval = std::chrono::duration_cast<Clock::duration>(options.poll_interval);
    std::uint64_t last_size = 0;
    auto stall_start = Clock::now();
    std::unique_lock lock(state->mutex);
    // The body runs only when a poll interval passes without the copy finishing; a finished copy
    // ends the wait early.
    while (!state->changed.wait_for(lock, poll_interval, [&] { return state->finished; })) {
        const auto temporary = state->temporary;
        const std::uint64_t total = state->total;
        // The stat and the progress callback can be slow, so they run unlocked on values copied
        // out above.
        lock.unlock();

        std::uint64_t current = 0;
        if (!temporary.empty()) {
            struct stat info {};
            if (::stat(temporary.c_str(), &info) == 0) {
                current = static_cast<std::uint64_t>(info.st_size);
            }
        }
        const bool grew = current > last_size;
        if (grew) {
            last_size = current;
            stall_start = Clock::now();
            if (options.progress_callback && total > 0) {
                // The percentage is cut, not rounded: 2 of 3 bytes gives 66. A total of 0 never
                // reaches the division.
                const double share = static_cast<double>(current) / static_cast<double>(total);
                options.progress_callback(current, total, static_cast<int>(share * 100.0));
            }
        }
        // Measured from the last growth, not from the start, so a slow copy that keeps growing is
        // never given up. With a 30 second limit and the last growth seen at 12, the first poll
        // past 42 counts as stalled.
        const bool stalled = !grew && Clock::now() - stall_start > options.stall_timeout;

        lock.lock();
        // A complete copy being renamed into place is waited for instead.
        if (stalled && !state->finished && !state->committing) {
            state->abandoned = true;
            result.stalled = true;
            return result;
        }
    }

    result.copied = state->success;
    result.error = state->error;
    result.folder_error = state->folder_error;
    result.md5 = state->md5;
    const std::uint64_t total = state->total;
    lock.unlock();
    if (result.copied && options.progress_callback) {
        // Gives a closing 100 percent even for an empty file or one that finished before the first
        // poll.
        options.progress_callback(total, total, 100);
    }
    return result;
}

StartedCopy::StartedCopy() = default;
StartedCopy::StartedCopy(StartedCopy&&) noexcept = default;
StartedCopy& StartedCopy::operator=(StartedCopy&&) noexcept = default;

// A copy that is never watched is given up like a stalled one: it is not
// put in place.
StartedCopy::~StartedCopy() {
    // Empty once the state was moved to another StartedCopy or taken by watch_copy.
    if (state_) {
        std::lock_guard lock(state_->mutex);
        state_->abandoned = true;
    }
}

CopyResult copy_file_guarded(const std::filesystem::path& source, const std::filesystem::path& dest,
                             const CopyOptions& options) {
    StartedCopy started = start_copy(source, dest, options);
    return watch_copy(started, options);
}

bool is_temporary_copy_name(std::string_view name) {
    // "." + at least one byte of the destination's name + marker + six
    // characters chosen by mkostemp (letters and digits).
    constexpr std::size_t kRandomPart = 6;
    // This minimum length also keeps the subtraction for `marker_at` from wrapping below zero.
    if (name.size() < 2 + kTemporaryCopyMarker.size() + kRandomPart || name.front() != '.') {
        return false;
    }
    // Counted from the end, so a marker inside the destination's own name does not mislead. For
    // ".a", the marker and "x7Kq2Z" it is 2.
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

// Takes the limit in seconds and folds a stall and every other failure into false; callers who
// need the reason use copy_file_guarded.
bool copy_file_with_timeout(const std::filesystem::path& source, const std::filesystem::path& dest,
                            double stall_timeout, const CopyProgressCallback& progress_callback) {
    CopyOptions options;
    options.stall_timeout = std::chrono::duration<double>(stall_timeout);
    options.progress_callback = progress_callback;
    return copy_file_guarded(source, dest, options).copied;
}

}  // namespace kestrova::engine
