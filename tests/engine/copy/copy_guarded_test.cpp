#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <random>
#include <thread>

#include "engine/copy/content_digest.h"
#include "engine/copy/detached_workers.h"
#include "engine/copy/stall_guarded_copy.h"
#include "tests/support/eventually.h"
#include "tests/support/test_environment.h"

namespace kestrova {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The thread is part of the comparison, so comparing two lists of calls also proves on which
// thread the callback ran.
struct ProgressCall {
    std::uint64_t copied;
    std::uint64_t total;
    int percent;
    std::thread::id thread;
    bool operator==(const ProgressCall&) const = default;
};

// The callback keeps a pointer to this log, so the log must stay in place until the copy returns.
// It appends without a lock, which is right only because progress is reported on the caller's own
// thread.
struct ProgressLog {
    std::vector<ProgressCall> calls;
    CopyProgressCallback callback() {
        return [this](std::uint64_t copied, std::uint64_t total, int percent) {
            calls.push_back({copied, total, percent, std::this_thread::get_id()});
        };
    }
};

// The standard fixes the output of mt19937 for a given seed, so the same size and seed give the
// same bytes on every run. Each byte is the lowest 8 bits of one generated number.
std::string random_bytes(std::size_t size, unsigned seed) {
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (auto& byte : bytes) {
        byte = static_cast<char>(generator() & 0xff);
    }
    return bytes;
}

// lstat describes a link itself and not its target, so a destination that was wrongly left as a
// link would not pass for a regular copy.
struct stat stat_of(const fs::path& file) {
    struct stat info {};
    EXPECT_EQ(::lstat(file.c_str(), &info), 0) << file;
    return info;
}

// Lists files and folders of this one level, hidden names included, so a leftover temporary file
// shows up whatever it is called. The iterator gives no fixed order, hence the sort.
std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Waits until the folder holds exactly `expected` (a thread left behind by
// a stall cleans up when it ends).
bool folder_settles_to(const fs::path& folder, const std::vector<std::string>& expected) {
    return test::eventually([&] { return names_in(folder) == expected; });
}

// Writes `text` into the copy's temporary file; true when all of it went.
bool put(const CopyStreams& streams, std::string_view text) {
    std::error_code error;
    streams.destination.write_all(text.data(), text.size(), error);
    return !error;
}

// A door the copy primitive waits at, opened by the test.
struct Gate {
    std::mutex mutex;
    std::condition_variable opened_changed;
    bool opened = false;
    // The flag is set under the lock, so a waiter can't miss the signal between checking it and
    // going to sleep. The gate stays open, and a wait that comes later returns at once.
    void open() {
        std::lock_guard lock(mutex);
        opened = true;
        opened_changed.notify_all();
    }
    void wait() {
        std::unique_lock lock(mutex);
        opened_changed.wait(lock, [this] { return opened; });
    }
};

TEST(StallGuardedCopyTest, CopiesContentTimesAndPermissionBits) {
    struct Case {
        std::size_t size;
        mode_t mode;
    };
    // Covers an empty file, a single byte and sizes that are no round number of blocks. The last
    // mode is 04640 with its set-user-ID bit, and its copy has to come out as 0640.
    const Case cases[] = {{0, 0600}, {1, 0644}, {5'000'003, 0754}, {70'000, 0640 | S_ISUID}};
    const auto folder = test::make_scratch_dir("copy");
    unsigned seed = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        const auto source = folder / ("source-" + std::to_string(seed));
        const auto dest = folder / ("out-" + std::to_string(seed)) / "copy";
        // The seed rises only after both names are built, so the first round uses source-1, out-1
        // and seed 1. Each destination has a folder of its own, which makes a leftover file easy
        // to see.
        const auto content = random_bytes(c.size, seed++);
        test::write_file(source, content);
        fs::create_directories(dest.parent_path());
        // The mode is set explicitly because the mode of a newly written file depends on the
        // umask.
        ASSERT_EQ(::chmod(source.c_str(), c.mode), 0);
        // The first entry is the access time and the second the modification time. They differ, so
        // a copy that mixed them up would fail, and the odd nanoseconds show that nothing is
        // rounded. The times are set last because writing the file would change them.
        const timespec times[2] = {{1'600'000'000, 111'222'333}, {1'500'000'000, 987'654'321}};
        ASSERT_EQ(::utimensat(AT_FDCWD, source.c_str(), times, 0), 0);

        ProgressLog progress;
        ASSERT_TRUE(copy_file_with_timeout(source, dest, 120.0, progress.callback()));

        EXPECT_EQ(test::read_file(dest), content);
        const auto info = stat_of(dest);
        EXPECT_EQ(info.st_mtim.tv_sec, 1'500'000'000);
        EXPECT_EQ(info.st_mtim.tv_nsec, 987'654'321);
        // Set-user-ID does not survive: the copy is not owned by the source's owner.
        EXPECT_EQ(info.st_mode & 07777, c.mode & 0777);
        // Finished within the first wait: only the closing call.
        const ProgressCall closing{c.size, c.size, 100, std::this_thread::get_id()};
        EXPECT_EQ(progress.calls, std::vector<ProgressCall>{closing});
        // The finished copy is the only entry, so the temporary file was moved into place and not
        // left beside it.
        EXPECT_EQ(names_in(dest.parent_path()), std::vector<std::string>{dest.filename()});
    }
}

TEST(StallGuardedCopyTest, ReplacesTheDestinationAndNeverWritesThroughALink) {
    const auto folder = test::make_scratch_dir("replace");
    test::write_file(folder / "source", "new content");
    test::write_file(folder / "older", "older copy");
    test::write_file(folder / "elsewhere", "must stay");
    // Opening the destination for writing would follow this link and overwrite "elsewhere". The
    // link itself has to be replaced.
    fs::create_symlink(folder / "elsewhere", folder / "linked");

    EXPECT_TRUE(copy_file_with_timeout(folder / "source", folder / "older"));
    EXPECT_TRUE(copy_file_with_timeout(folder / "source", folder / "linked"));

    EXPECT_EQ(test::read_file(folder / "older"), "new content");
    EXPECT_FALSE(fs::is_symlink(folder / "linked"));
    EXPECT_EQ(test::read_file(folder / "linked"), "new content");
    EXPECT_EQ(test::read_file(folder / "elsewhere"), "must stay");
}

TEST(StallGuardedCopyTest, FailuresLeaveNothingAtTheDestination) {
    const auto folder = test::make_scratch_dir("fail");
    test::write_file(folder / "source", "content");
    test::write_file(folder / "a-file", "not a folder");
    test::write_file(folder / "kept" / "copy", "older complete copy");

    // The two flags come last and default to false. They tell the caller whether the source could
    // not be read or the digest differed; the other failures set neither.
    struct Case {
        const char* what;
        fs::path source;
        fs::path dest;
        CopyPrimitive primitive;
        std::optional<std::string> expected_md5;
        bool source_unreadable = false;
        bool digest_mismatch = false;
    };
    // Writes four bytes and then returns an error text, which is how a copying function reports
    // failure. The partial temporary file must be removed and the text passed on as an error.
    const auto part_then_full = [](const CopyStreams& streams, std::string*) -> std::string {
        EXPECT_TRUE(put(streams, "part"));
        return "No space left on device";
    };
    // The text has the 32 digits of an MD5 digest, so the copy itself runs through and only the
    // comparison at the end fails.
    const std::string wrong_md5(32, '0');
    const Case cases[] = {
        {"source missing", folder / "missing", folder / "out", {}, {}, true, false},
        {"source is a folder", folder / "kept", folder / "out", {}, {}, false, false},
        {"destination folder is a file",
         folder / "source",
         folder / "a-file" / "out",
         {},
         {},
         false,
         false},
        {"destination is a folder", folder / "source", folder / "kept", {}, {}, false, false},
        {"write fails midway",
         folder / "source",
         folder / "kept" / "copy",
         part_then_full,
         {},
         false,
         false},
        {"bytes differ from the expected digest",
         folder / "source",
         folder / "kept" / "copy",
         {},
         wrong_md5,
         false,
         true},
    };
    // The cases share one folder and each has to leave it exactly as found. The same three names
    // are expected after every round, so "out" must never appear.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CopyOptions options;
        // An empty function leaves the normal way of copying in place.
        options.copy_primitive = c.primitive;
        options.expected_md5 = c.expected_md5;
        ProgressLog progress;
        options.progress_callback = progress.callback();
        const auto result = copy_file_guarded(c.source, c.dest, options);
        EXPECT_FALSE(result.copied);
        EXPECT_FALSE(result.stalled);
        EXPECT_FALSE(result.error.empty());
        EXPECT_EQ(result.source_unreadable, c.source_unreadable);
        EXPECT_EQ(result.digest_mismatch, c.digest_mismatch);
        EXPECT_TRUE(progress.calls.empty());
        EXPECT_EQ(names_in(folder), (std::vector<std::string>{"a-file", "kept", "source"}));
        EXPECT_EQ(names_in(folder / "kept"), std::vector<std::string>{"copy"});
        // Two of the cases aim at this file, so it shows that an older complete copy survives a
        // failed replacement.
        EXPECT_EQ(test::read_file(folder / "kept" / "copy"), "older complete copy");
    }
}

TEST(StallGuardedCopyTest, AStalledCopyIsGivenUpAndNeverLandsLater) {
    const auto folder = test::make_scratch_dir("stall");
    const auto content = random_bytes(100, 7);
    test::write_file(folder / "source", content);
    test::write_file(folder / "out" / "copy", "older complete copy");

    // Writes ten bytes, then hangs like a copy to a vanished network share.
    auto gate = std::make_shared<Gate>();
    // The first ten bytes count as growth; after that the file stays the same size for longer than
    // 0.2 s, and the copy is given up. The gate is captured by value since the worker still needs
    // it after the call has returned.
    CopyOptions options;
    options.stall_timeout = 0.2s;
    options.poll_interval = 0.01s;
    options.copy_primitive = [gate](const CopyStreams& streams, std::string*) -> std::string {
        EXPECT_TRUE(put(streams, "0123456789"));
        gate->wait();
        return copy_bytes(streams, nullptr);
    };
    ProgressLog progress;
    options.progress_callback = progress.callback();

    const auto result = copy_file_guarded(folder / "source", folder / "out" / "copy", options);

    EXPECT_FALSE(result.copied);
    EXPECT_TRUE(result.stalled);
    // Ten of 100 bytes make 10 percent. One call is expected: polls without growth report nothing,
    // and a copy that was given up gets no closing call.
    const ProgressCall growth{10, 100, 10, std::this_thread::get_id()};
    EXPECT_EQ(progress.calls, std::vector<ProgressCall>{growth});
    // Checked once while the worker still hangs and again after it has ended, because a late
    // replacement could happen only in between.
    EXPECT_EQ(test::read_file(folder / "out" / "copy"), "older complete copy");

    // The thread left behind now completes its file: it must not replace
    // the destination, and its temporary file goes.
    gate->open();
    EXPECT_TRUE(folder_settles_to(folder / "out", {"copy"}));
    EXPECT_EQ(test::read_file(folder / "out" / "copy"), "older complete copy");
}

// A cancel answers at once, long before the stall limit, even while the
// copy's thread is stuck; the thread never puts its file in place and
// removes it when it ends.
TEST(StallGuardedCopyTest, ACancelGivesTheCopyUpAtOnce) {
    const auto folder = test::make_scratch_dir("cancel");
    test::write_file(folder / "source", random_bytes(100, 9));
    test::write_file(folder / "out" / "copy", "older complete copy");

    auto gate = std::make_shared<Gate>();
    CopyOptions options;
    options.stall_timeout = 600s;
    options.poll_interval = 0.01s;
    const CancelFlag cancel = options.cancel;
    options.copy_primitive = [gate, cancel](const CopyStreams& streams, std::string*) {
        EXPECT_TRUE(put(streams, "0123456789"));
        cancel.request();
        gate->wait();
        return copy_bytes(streams, nullptr);
    };

    const auto result = copy_file_guarded(folder / "source", folder / "out" / "copy", options);

    EXPECT_FALSE(result.copied);
    EXPECT_TRUE(result.cancelled);
    EXPECT_FALSE(result.stalled);
    gate->open();
    EXPECT_TRUE(folder_settles_to(folder / "out", {"copy"}));
    EXPECT_EQ(test::read_file(folder / "out" / "copy"), "older complete copy");
}

// The built-in primitive looks at the flag between its chunks: raised, it
// stops short of the end with the cancel's error.
TEST(StallGuardedCopyTest, TheBuiltinCopyStopsShortAtACancel) {
    const auto folder = test::make_scratch_dir("cancel-bytes");
    test::write_file(folder / "source", random_bytes(3 << 20, 4));
    for (const bool digest : {false, true}) {
        SCOPED_TRACE(digest ? "reads and writes" : "in the kernel");
        CancelFlag cancel;
        cancel.request();
        std::error_code error;
        platform::OpenFile in = platform::open_for_reading(folder / "source", error);
        ASSERT_FALSE(error);
        platform::TemporaryFile out =
            platform::create_temporary_beside(folder / "copy", kTemporaryCopyMarker, error);
        ASSERT_FALSE(error);
        std::string md5;
        const CopyStreams streams{in, out.file, 3 << 20, &cancel};
        EXPECT_EQ(copy_bytes(streams, digest ? &md5 : nullptr), kCopyCancelledError);
        EXPECT_LT(out.file.size(error), 3u << 20);
        out.file = platform::OpenFile();
        fs::remove(out.path);
    }
}

TEST(StallGuardedCopyTest, ProgressFollowsTheGrowingFileOnTheCallersThread) {
    const auto folder = test::make_scratch_dir("grow");
    test::write_file(folder / "source", random_bytes(40, 3));

    // Ten bytes at a time, each step waiting until the caller has seen it.
    auto seen = std::make_shared<std::atomic<int>>(0);
    // Worker and caller take turns: the worker writes ten bytes and waits until the caller has
    // reported them. No step can therefore be merged with the next. The callback must run on
    // another thread than the copy, or the wait would never end.
    CopyOptions options;
    options.poll_interval = 0.005s;
    options.copy_primitive = [seen](const CopyStreams& streams, std::string*) -> std::string {
        char chunk[10];
        for (int step = 1; step <= 4; ++step) {
            std::error_code error;
            EXPECT_EQ(streams.source.read(chunk, sizeof chunk, error), 10u);
            EXPECT_TRUE(put(streams, std::string_view(chunk, sizeof chunk)));
            while (seen->load() < step) {
                std::this_thread::sleep_for(1ms);
            }
        }
        // An empty text means success.
        return {};
    };
    std::vector<ProgressCall> calls;
    options.progress_callback = [&](std::uint64_t copied, std::uint64_t total, int percent) {
        calls.push_back({copied, total, percent, std::this_thread::get_id()});
        // Turns bytes into steps: 20 copied bytes store 2, which lets the worker leave its second
        // round.
        seen->store(static_cast<int>(copied / 10));
    };

    const auto result = copy_file_guarded(folder / "source", folder / "copy", options);

    ASSERT_TRUE(result.copied) << result.error;
    const auto caller = std::this_thread::get_id();
    // Percent is copied bytes out of the total, so 10 of 40 gives 25. The last values come twice:
    // once for the growth to 40 bytes and once as the closing call.
    const std::vector<ProgressCall> expected = {{10, 40, 25, caller},
                                                {20, 40, 50, caller},
                                                {30, 40, 75, caller},
                                                {40, 40, 100, caller},
                                                {40, 40, 100, caller}};
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(test::read_file(folder / "copy"), test::read_file(folder / "source"));
}

TEST(StallGuardedCopyTest, TheCopyCanDigestWhatItWrites) {
    const auto folder = test::make_scratch_dir("digest");
    auto logger = spdlog::logger("BackupEngine");
    // The empty file matters because it has a digest as well, so md5 has to be set even though no
    // byte is copied.
    for (const std::size_t size : {std::size_t{0}, std::size_t{3'000'001}}) {
        const auto source = folder / ("source-" + std::to_string(size));
        const auto dest = folder / ("copy-" + std::to_string(size));
        test::write_file(source, random_bytes(size, 11));
        CopyOptions options;
        options.compute_md5 = true;
        const auto result = copy_file_guarded(source, dest, options);
        ASSERT_TRUE(result.copied) << result.error;
        ASSERT_TRUE(result.md5.has_value());
        // The digest made during the copy is compared with one computed from the finished file, so
        // it describes what was actually written.
        EXPECT_EQ(result.md5, calculate_md5(dest, logger));
        EXPECT_EQ(test::read_file(dest), test::read_file(source));

        // A copy that must have the digest it has lands as any other.
        options.expected_md5 = result.md5;
        // The options still ask for a digest, so computing and checking work together. Both rounds
        // write to "checked", and the second replaces the first.
        const auto checked = copy_file_guarded(source, folder / "checked", options);
        EXPECT_TRUE(checked.copied) << checked.error;
        EXPECT_FALSE(checked.digest_mismatch);
    }
}

TEST(StallGuardedCopyTest, FilesThatGiveNothingToKernelCopiesAreReadInstead) {
    // /proc files report size 0 and refuse in-kernel copying.
    const auto folder = test::make_scratch_dir("proc");
    ASSERT_TRUE(copy_file_with_timeout("/proc/version", folder / "version"));
    EXPECT_EQ(test::read_file(folder / "version"), test::read_file("/proc/version"));
    // Needed besides the comparison above: a copy that trusted the reported size of 0 would be
    // empty, and this line names that failure directly.
    EXPECT_FALSE(test::read_file(folder / "version").empty());
}

// Worker threads are kept for the next copy, but a task never queues
// behind one that hangs.
TEST(DetachedWorkersTest, ATaskNeverWaitsBehindAHangingOne) {
    std::mutex mutex;
    std::condition_variable changed;
    bool release = false;
    int finished = 0;
    const auto mark_finished = [&] {
        // Notifying with the lock held keeps the test from waking and destroying `changed` while
        // the call is still using it.
        std::lock_guard lock(mutex);
        ++finished;
        changed.notify_all();
    };
    // This task starts first and occupies a thread during the whole loop. Waiting on the condition
    // releases the mutex, so the short tasks can still count themselves.
    run_detached([&] {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return release; });
        ++finished;
        changed.notify_all();
    });
    // Many short tasks one after the other, some of them reusing the
    // threads the earlier ones left idle.
    for (int i = 0; i < 50; ++i) {
        run_detached(mark_finished);
        // The predicate is checked before sleeping, so a task that finished before the lock was
        // taken is not missed. The hanging task has not counted yet, which is why round i expects
        // exactly i + 1.
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, 10s, [&] { return finished == i + 1; })) << i;
    }
    std::unique_lock lock(mutex);
    release = true;
    changed.notify_all();
    // The 50 short tasks and the released one make 51. The wait is also needed because the tasks
    // refer to local variables of this test and must be done with them before it returns.
    ASSERT_TRUE(changed.wait_for(lock, 10s, [&] { return finished == 51; }));
}

}  // namespace
}  // namespace kestrova
