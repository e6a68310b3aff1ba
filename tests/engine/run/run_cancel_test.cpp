// A cancelled run: wherever the cancel comes, the run stops, keeps the
// versions of the files it copied whole, leaves neither a half copy nor a
// temporary file behind, flags nothing deleted, and ends its session
// "failed" with "Backup cancelled by user.".

#include <gmock/gmock.h>
#include <spdlog/details/log_msg.h>
#include <spdlog/sinks/base_sink.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "engine/cancel_flag.h"
#include "engine/copy/stall_guarded_copy.h"
#include "platform/path_text.h"
#include "tests/engine/run/run_test_fixture.h"

namespace kestrova::test {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

constexpr const char* kFirstDay = "2024-03-01";
constexpr const char* kSecondDay = "2024-03-02";

// Raises the flag on the engine's thread when the run logs a message that
// starts with `prefix`: the cancel lands at that point of the run exactly.
class CancelOnMessage final : public spdlog::sinks::base_sink<std::mutex> {
public:
    CancelOnMessage(CancelFlag flag, std::string prefix)
        : flag_(std::move(flag)), prefix_(std::move(prefix)) {}

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        if (std::string_view(msg.payload.data(), msg.payload.size()).starts_with(prefix_)) {
            flag_.request();
        }
    }
    void flush_() override {}

private:
    CancelFlag flag_;
    std::string prefix_;
};

class RunCancelTest : public RunTest {
protected:
    // A first, complete run of five files; then one of them goes and forty
    // new ones come, for the run under test.
    void prepare_two_days() {
        for (int i = 0; i < 5; ++i) {
            write_file(source_ / ("old" + std::to_string(i) + ".txt"), "old " + std::to_string(i));
        }
        ASSERT_TRUE(run(kFirstDay));
        fs::remove(source_ / "old0.txt");
        for (int i = 0; i < 40; ++i) {
            write_file(source_ / "new" / ("n" + std::to_string(100 + i) + ".txt"),
                       "new " + std::to_string(i));
        }
    }

    // Runs the second day with a cancel raised when `prefix` is logged.
    RunResult run_cancelled_at(const std::string& prefix,
                               BackupRunOptions options = run_options()) {
        auto trigger = std::make_shared<CancelOnMessage>(options.cancel, prefix);
        logging::attach_sink(logging::kEngineLogger, trigger);
        auto engine = make_engine(source_);
        engine->set_run_options(std::move(options));
        EXPECT_FALSE(engine->run_backup(kSecondDay));
        const RunResult result = engine->last_run_result();
        engine->close();
        logging::detach_sink(logging::kEngineLogger, trigger);
        return result;
    }

    // The relative paths recorded by the run of `date`. Each small file
    // recorded has its digest, a cancel or not.
    std::set<std::string> recorded_on(const std::string& date) {
        BackupDatabase db(catalogue());
        std::set<std::string> paths;
        for (const auto& file : db.get_all_files(true)) {
            for (const auto& version : db.get_file_versions(file.id)) {
                if (version.backup_date == date) {
                    paths.insert(file.relative_path);
                    EXPECT_TRUE(version.md5_hash.has_value()) << file.relative_path;
                }
            }
        }
        return paths;
    }

    // The files below the copy folder of `date`, session markers aside.
    std::set<std::string> copies_on(const std::string& date) {
        std::set<std::string> paths;
        const fs::path folder = copy_folder(date);
        std::error_code error;
        for (fs::recursive_directory_iterator walk(folder, error), end; !error && walk != end;
             walk.increment(error)) {
            const std::string name = platform::path_to_utf8(walk->path().filename());
            if (walk->is_regular_file() && !name.starts_with(".kestrova-session-")) {
                paths.insert(platform::path_to_utf8(walk->path().lexically_relative(folder)));
            }
        }
        return paths;
    }

    BackupSession last_session() {
        BackupDatabase db(catalogue());
        return db.get_backup_sessions().front();
    }

    // What every cancelled run leaves: a failed session that says so,
    // exactly the copies it recorded, no temporary file, nothing deleted.
    void expect_cancelled_cleanly(const std::set<std::string>& recorded) {
        const BackupSession session = last_session();
        EXPECT_EQ(session.backup_date, kSecondDay);
        EXPECT_EQ(session.status, "failed");
        EXPECT_EQ(session.error_message, std::optional<std::string>(kBackupCancelledMessage));
        // The history shows what the run kept: every file of it is new.
        EXPECT_EQ(session.files_added, static_cast<std::int64_t>(recorded.size()));
        EXPECT_EQ(session.files_modified, 0);
        std::int64_t recorded_bytes = 0;
        for (const std::string& path : recorded) {
            recorded_bytes += static_cast<std::int64_t>(fs::file_size(source_ / path));
        }
        EXPECT_EQ(session.total_size_bytes, recorded_bytes);
        EXPECT_EQ(copies_on(kSecondDay), recorded);
        EXPECT_THAT(temporary_copies_below(root_), IsEmpty());
        BackupDatabase db(catalogue());
        const auto old0 = db.get_file_by_path("old0.txt");
        ASSERT_TRUE(old0);
        EXPECT_FALSE(old0->is_deleted) << "a cancelled run flags nothing deleted";
        const std::vector<std::string> logged = texts();
        EXPECT_THAT(logged, Contains("Versions recorded before the cancel: " +
                                     std::to_string(recorded.size())));
        // A copy stopped by the cancel is no failed file.
        EXPECT_THAT(logged, Not(Contains(StartsWith("Skipped (stalled): "))));
    }
};

// The copy that begins as the `nth` raises the cancel: the copies begun
// before it land whole, it stops at once, and no later one begins.
CopyPrimitive cancelling_at_copy(std::size_t nth, const CancelFlag& cancel) {
    auto begun = std::make_shared<std::atomic<std::size_t>>(0);
    return [nth, cancel, begun](const CopyStreams& streams, std::string* digest) {
        if (begun->fetch_add(1) + 1 == nth) {
            cancel.request();
        }
        return copy_bytes(streams, digest);
    };
}

TEST_F(RunCancelTest, ACancelAtAnyStageStopsTheRunAndKeepsWhatWasCopiedWhole) {
    struct Case {
        const char* stage;
        const char* prefix;  // the message at which the cancel comes, if any
        std::size_t recorded;
        std::size_t cancelling_copy = 0;  // the copy that raises it, if any
    };
    const Case cases[] = {
        {"during the scan", "Scanning source directory...", 0},
        {"after sorting the files", "Deleted files: ", 0},
        {"before the copies", "Using Builtin file copy", 0},
        // Twelve copies begun before the cancel land whole; the one under
        // way stops, and no later one begins.
        {"during the copies", "never logged", 12, 13},
        // Every copy is whole: the recording hurries to its end.
        {"while recording the versions", "INDEXING:", 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage);
        source_ = make_scratch_dir("source");
        root_ = make_scratch_dir("backup-root");
        prepare_two_days();
        texts();

        BackupRunOptions options = run_options();
        options.copies_in_flight = 2;
        if (c.cancelling_copy > 0) {
            options.copy_primitive = cancelling_at_copy(c.cancelling_copy, options.cancel);
        }
        EXPECT_EQ(run_cancelled_at(c.prefix, options), RunResult::cancelled);
        const std::set<std::string> recorded = recorded_on(kSecondDay);
        EXPECT_EQ(recorded.size(), c.recorded);
        expect_cancelled_cleanly(recorded);

        // The next run takes the rest, and only the rest.
        ASSERT_TRUE(run("2024-03-03"));
        EXPECT_EQ(recorded_on("2024-03-03").size(), 40 - recorded.size());
        EXPECT_EQ(last_session().status, "completed");
        EXPECT_TRUE(BackupDatabase(catalogue()).get_file_by_path("old0.txt")->is_deleted);
    }
}

TEST_F(RunCancelTest, ACancelInsideALongCopyAbandonsItAndRemovesItsTemporaryFile) {
    prepare_two_days();
    write_file(source_ / "big.bin", std::string(4 << 20, 'b'));
    BackupRunOptions options = run_options();
    options.copies_in_flight = 1;
    // The cancel comes while the big file is being copied: the real copy
    // must notice it between its chunks and stop short.
    const CancelFlag cancel = options.cancel;
    std::uint64_t written_of_big = 0;
    options.copy_primitive = [cancel, &written_of_big](const CopyStreams& streams,
                                                       std::string* digest) {
        const bool big = streams.source_size > (1 << 20);
        if (big) {
            cancel.request();
        }
        std::string failure = copy_bytes(streams, digest);
        if (big) {
            std::error_code error;
            written_of_big = streams.destination.size(error);
        }
        return failure;
    };
    texts();

    EXPECT_EQ(run_cancelled_at("never logged", options), RunResult::cancelled);
    EXPECT_LT(written_of_big, 4u << 20) << "the copy ran to its end";
    const std::set<std::string> recorded = recorded_on(kSecondDay);
    EXPECT_FALSE(recorded.contains("big.bin"));
    expect_cancelled_cleanly(recorded);
}

TEST_F(RunCancelTest, ACancelledRunThatHadNotBegunLeavesNoSession) {
    prepare_two_days();
    BackupRunOptions options = run_options();
    options.cancel.request();
    auto engine = make_engine(source_);
    engine->set_run_options(options);
    EXPECT_FALSE(engine->run_backup(kSecondDay));
    EXPECT_EQ(engine->last_run_result(), RunResult::cancelled);
    EXPECT_EQ(engine->db().get_backup_sessions().size(), 1u);
    engine->close();
    EXPECT_FALSE(fs::exists(root_ / kSecondDay));
}

// The mirror tool writes in place and is ended midway: the copies it
// finished are kept and recorded, the one it was writing goes.
TEST_F(RunCancelTest, ACancelledMirrorToolLeavesItsWholeCopiesAndNoHalfOne) {
    const fs::path bin = make_scratch_dir("bin");
    fs::copy_file(fs::path(KESTROVA_RUN_FAKE_TOOLS_DIR) / "robocopy_ended_midway.sh",
                  bin / "robocopy");
    fs::permissions(bin / "robocopy", fs::perms::owner_all);
    const std::string saved_path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    ::setenv("PATH", (bin.string() + ":" + saved_path).c_str(), 1);
    ::setenv("FAKE_ROBOCOPY_WHOLE", "3", 1);
    for (int i = 0; i < 6; ++i) {
        write_file(source_ / ("f" + std::to_string(i) + ".txt"),
                   "file number " + std::to_string(i));
    }
    texts();

    BackupRunOptions options = run_options();
    options.use_mirror_tool = true;
    auto trigger = std::make_shared<CancelOnMessage>(options.cancel, "PROGRESS:3/");
    logging::attach_sink(logging::kEngineLogger, trigger);
    auto engine = make_engine(source_);
    options.mirror_tool_limits = engine->run_options().mirror_tool_limits;
    engine->set_run_options(options);
    EXPECT_FALSE(engine->run_backup(kSecondDay));
    EXPECT_EQ(engine->last_run_result(), RunResult::cancelled);
    engine->close();
    logging::detach_sink(logging::kEngineLogger, trigger);
    ::setenv("PATH", saved_path.c_str(), 1);

    const std::set<std::string> whole = {"f0.txt", "f1.txt", "f2.txt"};
    EXPECT_EQ(recorded_on(kSecondDay), whole);
    EXPECT_EQ(copies_on(kSecondDay), whole) << "the half copy of f3.txt must go";
    const BackupSession session = last_session();
    EXPECT_EQ(session.status, "failed");
    EXPECT_EQ(session.error_message, std::optional<std::string>(kBackupCancelledMessage));
}

}  // namespace
}  // namespace kestrova::test
