// The versions a run records while later files are still copying: each only
// after a flush that began once its copy was in place has succeeded, so
// that no version can reach the disk before its copy does.

#include <gmock/gmock.h>
#include <spdlog/details/log_msg.h>
#include <spdlog/sinks/base_sink.h>
#include <sqlite3.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>

#include "platform/durability.h"
#include "platform/path_text.h"
#include "tests/engine/run/run_test_fixture.h"
#include "tests/support/eventually.h"

namespace kestrova::test {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::IsSubsetOf;
using ::testing::Not;

constexpr const char* kDate = "2024-03-01";

// Raises a flag when the engine logs a message that starts with `prefix`.
class FlagOnMessage final : public spdlog::sinks::base_sink<std::mutex> {
public:
    FlagOnMessage(std::string prefix, std::atomic<bool>& flag)
        : prefix_(std::move(prefix)), flag_(flag) {}

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        if (std::string_view(msg.payload.data(), msg.payload.size()).starts_with(prefix_)) {
            flag_ = true;
        }
    }
    void flush_() override {}

private:
    std::string prefix_;
    std::atomic<bool>& flag_;
};

// The relative paths the catalogue holds versions of, read on a connection
// of its own while the run may be committing.
std::set<std::string> recorded_now(const fs::path& catalogue) {
    std::set<std::string> paths;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(catalogue.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 5000);
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db,
                               "SELECT f.relative_path FROM file_versions v "
                               "JOIN files f ON f.id = v.file_id",
                               -1, &statement, nullptr) == SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW) {
                paths.insert(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
            }
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return paths;
}

// The copies in place below `folder` (no temporary file, no marker).
std::set<std::string> copies_in_place(const fs::path& folder) {
    std::set<std::string> paths;
    std::error_code error;
    for (fs::recursive_directory_iterator walk(folder, error), end; !error && walk != end;
         walk.increment(error)) {
        const std::string name = platform::path_to_utf8(walk->path().filename());
        if (walk->is_regular_file() && !is_temporary_copy_name(name) &&
            !name.starts_with(".kestrova-session-")) {
            paths.insert(platform::path_to_utf8(walk->path().lexically_relative(folder)));
        }
    }
    return paths;
}

class RecordingWhileCopyingTest : public RunTest {};

// Four files copied one at a time: a and b land and are flushed; c waits
// until their versions are recorded (so the run records while it copies);
// the first flush to find c in place is held until d has landed and been
// reported, and then succeeds or fails; every later flush while copying
// fails. No version the run commits before its last flush may name a copy
// that no successful flush found in place when it began.
TEST_F(RecordingWhileCopyingTest, NoVersionIsCommittedBeforeAFlushFoundItsCopyInPlace) {
    for (const bool held_flush_succeeds : {true, false}) {
        SCOPED_TRACE(held_flush_succeeds ? "the held flush succeeds" : "the held flush fails");
        source_ = make_scratch_dir("source");
        root_ = make_scratch_dir("backup-root");
        // Told apart by their sizes in the copy primitive.
        write_file(source_ / "a.txt", "a");
        write_file(source_ / "b.txt", "bb");
        write_file(source_ / "c.txt", "ccc");
        write_file(source_ / "d.txt", "dddd");

        std::mutex mutex;
        std::set<std::string> flushed_in_place;  // found by flushes that succeeded
        std::set<std::string> committed_before_last_flush;
        std::atomic<bool> held_flush_began{false};
        std::atomic<bool> held_flush_done{false};
        std::atomic<bool> d_reported{false};
        const std::thread::id run_thread = std::this_thread::get_id();
        const fs::path copy_folder_of_run = copy_folder(kDate);
        const fs::path catalogue_file = catalogue();

        BackupRunOptions options = run_options();
        options.copies_in_flight = 1;
        options.flush_while_copying_every = std::chrono::milliseconds(5);
        options.copy_primitive = [&](const CopyStreams& streams, std::string* digest) {
            if (streams.source_size == 3) {
                eventually([&] {
                    const auto recorded = recorded_now(catalogue_file);
                    return recorded.contains("a.txt") && recorded.contains("b.txt");
                });
            } else if (streams.source_size == 4) {
                eventually([&] { return held_flush_began.load(); });
            }
            return copy_bytes(streams, digest);
        };
        options.flush_copies = [&](const fs::path& folder) {
            if (std::this_thread::get_id() == run_thread) {
                // The flush before the versions left at the end.
                std::lock_guard lock(mutex);
                committed_before_last_flush = recorded_now(catalogue_file);
                return platform::flush_file_system(folder);
            }
            if (held_flush_done) {
                return platform::FlushResult{false, std::strerror(EIO)};
            }
            const std::set<std::string> in_place = copies_in_place(copy_folder_of_run);
            platform::FlushResult result = platform::flush_file_system(folder);
            if (in_place.contains("c.txt")) {
                held_flush_began = true;
                eventually([&] { return d_reported.load(); });
                result.ok = result.ok && held_flush_succeeds;
                held_flush_done = true;
            }
            if (result.ok) {
                std::lock_guard lock(mutex);
                flushed_in_place.insert(in_place.begin(), in_place.end());
            }
            return result;
        };
        auto reported = std::make_shared<FlagOnMessage>("PROGRESS:4/4", d_reported);
        logging::attach_sink(logging::kEngineLogger, reported);
        const bool completed = run(kDate, {}, options);
        logging::detach_sink(logging::kEngineLogger, reported);

        ASSERT_TRUE(completed);
        EXPECT_TRUE(held_flush_began);
        EXPECT_THAT(committed_before_last_flush, IsSubsetOf(flushed_in_place));
        EXPECT_THAT(committed_before_last_flush, Contains("a.txt"));
        EXPECT_THAT(committed_before_last_flush, Contains("b.txt"));
        EXPECT_THAT(committed_before_last_flush, Not(Contains("d.txt")));
        if (!held_flush_succeeds) {
            EXPECT_THAT(committed_before_last_flush, Not(Contains("c.txt")));
        }
        const std::set<std::string> all = {"a.txt", "b.txt", "c.txt", "d.txt"};
        EXPECT_EQ(recorded_now(catalogue_file), all);
    }
}

}  // namespace
}  // namespace kestrova::test
