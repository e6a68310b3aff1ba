// The byte counts of the built-in copy, which the Backup tab's time
// remaining is computed from.

#include "engine/copy/byte_progress.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/null_sink.h>

#include <utility>
#include <vector>

#include "engine/copy/builtin_copy.h"
#include "tests/support/test_environment.h"

namespace kestrova {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Counts = std::pair<std::uint64_t, std::uint64_t>;
using ::testing::ElementsAre;

struct Recorder {
    std::vector<Counts> calls;
    ByteProgressCallback callback() {
        return [this](std::uint64_t copied, std::uint64_t total) {
            calls.emplace_back(copied, total);
        };
    }
};

// Every change handed on: a written part never counts beyond its file, and
// a file that is not copied leaves the bytes to copy.
TEST(ByteProgress, CountsLandedFilesAndTheWrittenPartOfTheWatchedOne) {
    Recorder recorder;
    ByteProgress bytes(recorder.callback(), 30, 0ms);
    bytes.begin();
    bytes.file_started(10);
    bytes.file_growing(4);
    bytes.file_growing(12);  // grew since the scan
    bytes.file_copied();
    bytes.file_started(5);
    bytes.file_growing(2);
    bytes.file_not_copied();
    bytes.file_started(15);
    bytes.file_copied();
    bytes.end();
    EXPECT_THAT(recorder.calls,
                ElementsAre(Counts{0, 30}, Counts{4, 30}, Counts{10, 30}, Counts{10, 30},
                            Counts{12, 30}, Counts{10, 25}, Counts{25, 25}, Counts{25, 25}));
}

// Within one interval only the start and the end are handed on.
TEST(ByteProgress, BetweenStartAndEndNothingComesSoonerThanTheInterval) {
    Recorder recorder;
    ByteProgress bytes(recorder.callback(), 100, std::chrono::hours(1));
    bytes.begin();
    for (int file = 0; file < 10; ++file) {
        bytes.file_started(10);
        bytes.file_growing(5);
        bytes.file_copied();
    }
    bytes.end();
    EXPECT_THAT(recorder.calls, ElementsAre(Counts{0, 100}, Counts{100, 100}));
}

TEST(ByteProgress, TheBuiltinCopyEndsWithTheBytesOfTheFilesItCopied) {
    const fs::path folder = test::make_scratch_dir("byte-progress");
    test::write_file(folder / "source" / "a.bin", std::string(3000, 'a'));
    test::write_file(folder / "source" / "sub" / "c.bin", std::string(500, 'c'));
    fs::create_directories(folder / "copy");

    BuiltinCopyRequest request;
    request.source_folder = folder / "source";
    request.copy_folder = folder / "copy";
    // "gone.bin" was scanned but has vanished since.
    request.relative_paths = {"a.bin", "gone.bin", "sub/c.bin"};
    request.file_sizes = {3000, 700, 500};
    Recorder recorder;
    BackupRunOptions options;
    options.byte_progress = recorder.callback();
    options.byte_progress_interval = 0ms;
    spdlog::logger logger("byte-progress", std::make_shared<spdlog::sinks::null_sink_mt>());

    const BuiltinCopyOutcome outcome = run_builtin_copy(request, options, logger);

    ASSERT_EQ(outcome.failed.size(), 1u);
    ASSERT_GE(recorder.calls.size(), 2u);
    EXPECT_EQ(recorder.calls.front(), (Counts{0, 4200}));
    EXPECT_EQ(recorder.calls.back(), (Counts{3500, 3500}));
    for (std::size_t index = 1; index < recorder.calls.size(); ++index) {
        EXPECT_GE(recorder.calls[index].first, recorder.calls[index - 1].first);
        EXPECT_LE(recorder.calls[index].first, recorder.calls[index].second);
    }

    // Without the sizes there are no counts to hand on.
    request.file_sizes.clear();
    recorder.calls.clear();
    fs::remove_all(folder / "copy");
    fs::create_directories(folder / "copy");
    run_builtin_copy(request, options, logger);
    EXPECT_TRUE(recorder.calls.empty());
}

}  // namespace
}  // namespace kestrova
