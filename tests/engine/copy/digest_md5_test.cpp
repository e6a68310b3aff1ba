#include <gtest/gtest.h>

#include <cstdio>

#include "engine/copy/content_digest.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_environment.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;

using test::LogCapture;

// A clock that moves on by `step` seconds at every reading, like a drive
// that needs that long for every chunk.
SecondsClock stepping_clock(double step) {
    // The time sits behind a shared pointer so that copies of the returned function advance one
    // common clock. The first reading is `step`, not zero.
    auto now = std::make_shared<double>(0.0);
    return [now, step] { return *now += step; };
}

std::string md5sum_of(const fs::path& file) {
    // The path stands in single quotes for the shell, so spaces are fine but a quote inside the
    // path would end the argument early.
    const std::string command = "md5sum '" + file.string() + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    char digest[33] = {};
    const bool read = pipe != nullptr && std::fread(digest, 1, 32, pipe) == 32;
    if (pipe != nullptr) {
        ::pclose(pipe);
    }
    // The failure text can never equal a 32-digit digest, so a missing md5sum fails the comparison
    // instead of passing unnoticed.
    return read ? std::string(digest, 32) : "md5sum failed";
}

std::string patterned_bytes(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        // The cast keeps the low byte: index 1 gives 7919 >> 3 = 989, stored as 221. The content
        // is the same on every run.
        bytes[i] = static_cast<char>((i * 7919) >> 3);
    }
    return bytes;
}

TEST(ContentDigestTest, DigestsMatchKnownValuesAndMd5sum) {
    const auto folder = test::make_scratch_dir("digest");
    struct Case {
        std::string content;
        std::string digest;
    };
    const Case known[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"},
    };
    LogCapture log;
    for (const auto& c : known) {
        test::write_file(folder / "known", c.content);
        EXPECT_EQ(calculate_md5(folder / "known", log.logger), c.digest) << c.content;
    }
    // Sizes around the chunk boundaries of both passes.
    for (const std::size_t size : {8'191u, 8'192u, 8'193u, 3u * 8'192u + 5u, 2'097'153u}) {
        // 8'193 leaves a single byte for a second small chunk, and 2'097'153 leaves one byte after
        // two chunks of 1 MiB.
        const auto file = folder / ("sized-" + std::to_string(size));
        test::write_file(file, patterned_bytes(size));
        EXPECT_EQ(calculate_md5(file, log.logger), md5sum_of(file)) << size;
    }
    // One capture serves all the files above, so a single warning from any of them, even about
    // slowness, fails here.
    EXPECT_TRUE(log.lines().empty());
}

TEST(ContentDigestTest, FilesThatCannotBeReadGiveNoDigestAndAWarning) {
    const auto folder = test::make_scratch_dir("unreadable");
    fs::create_directories(folder / "a-folder");
    test::write_file(folder / "a-file", "x");
    // The link points to itself, so resolving it can never end and the system reports a loop.
    fs::create_symlink(folder / "loop", folder / "loop");
    struct Case {
        fs::path path;
        std::string error;
    };
    const Case cases[] = {
        {folder / "missing", "No such file or directory"},
        {folder / "a-folder", "Is a directory"},
        {folder / "a-file" / "below", "Not a directory"},
        {folder / "loop", "Too many levels of symbolic links"},
    };
    for (const auto& c : cases) {
        LogCapture log;
        EXPECT_EQ(calculate_md5(c.path, log.logger), std::nullopt);
        EXPECT_EQ(log.lines(), std::vector<std::string>{"warning|Cannot calculate MD5 for " +
                                                        c.path.string() + ": " + c.error});
    }
}

TEST(ContentDigestTest, ASlowFirstPassIsRetriedWithLargeChunks) {
    const auto folder = test::make_scratch_dir("slow");
    const auto file = folder / "big.bin";
    test::write_file(file, patterned_bytes(6 * 1'048'576 + 100));

    // Every reading 1.5 s later: the first pass passes 10 s after a few
    // small chunks; the retry reads 7 large chunks, well within 20 s but
    // more than 5 s.
    LogCapture log;
    const auto digest = calculate_md5(file, log.logger, DigestLimits{}, stepping_clock(1.5));

    EXPECT_EQ(digest, md5sum_of(file));
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 2u);
    // The clock reads 1.5 at the start, so seven readings later it shows 12.0 and 10.5 s have
    // passed, the first multiple of 1.5 above 10.
    EXPECT_EQ(lines[0],
              "warning|MD5 calculation timeout (10.5s) for big.bin (0.0MB read so far). "
              "Retrying with larger chunk size...");
    // The retry is timed from its own start: seven chunks and one more reading make 8 * 1.5 = 12.0
    // s, without the 10.5 s of the first pass.
    EXPECT_EQ(lines[1], "warning|Slow MD5 calculation: big.bin (6.0MB) took 12.0s");
}

// A cancel is looked at between chunks, like the time limits, once the
// first MiB is read: a larger file's digest is given up midway, with no
// warning (the run says why it stopped); a small file is digested whole.
TEST(ContentDigestTest, ACancelGivesUpTheDigestOfALargeFileOnly) {
    const auto folder = test::make_scratch_dir("cancelled");
    const auto large = folder / "large.bin";
    const auto small = folder / "small.bin";
    test::write_file(large, patterned_bytes(4 * 1'048'576));
    test::write_file(small, patterned_bytes(300'000));

    DigestLimits limits;
    limits.cancel.request();
    int readings = 0;
    const SecondsClock clock = [&] {
        ++readings;
        return 0.0;
    };
    LogCapture log;
    EXPECT_EQ(calculate_md5(large, log.logger, limits, clock), std::nullopt);
    EXPECT_LT(readings, 4 * 1'048'576 / 8'192) << "read to the end";
    for (const auto& line : log.lines()) {
        EXPECT_TRUE(line.starts_with("debug|")) << line;
    }
    EXPECT_EQ(calculate_md5(small, log.logger, limits, clock), md5sum_of(small));
}

TEST(ContentDigestTest, ARetryThatIsAlsoTooSlowGivesUp) {
    const auto folder = test::make_scratch_dir("too-slow");
    const auto file = folder / "huge.bin";
    test::write_file(file, patterned_bytes(4 * 1'048'576));

    LogCapture log;
    // One step of 11 s already breaks the 10 s limit. In the retry the second step makes 22 s,
    // past 20 s, with large chunks still unread.
    EXPECT_EQ(calculate_md5(file, log.logger, DigestLimits{}, stepping_clock(11.0)), std::nullopt);
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0],
              "warning|MD5 calculation timeout (11.0s) for huge.bin (0.0MB read so far). "
              "Retrying with larger chunk size...");
    EXPECT_EQ(lines[1], "error|MD5 calculation failed after retry for huge.bin");
}

TEST(ContentDigestTest, ASlowButTimelyDigestIsOnlyReported) {
    const auto folder = test::make_scratch_dir("slowish");
    const auto file = folder / "notes.txt";
    test::write_file(file, patterned_bytes(3 * 8'192));

    LogCapture log;
    EXPECT_EQ(calculate_md5(file, log.logger, DigestLimits{}, stepping_clock(2.0)),
              md5sum_of(file));
    // Three chunks and one more reading take 4 * 2.0 = 8.0 s: above the 5 s that earn a warning,
    // below the 10 s that force a retry.
    EXPECT_EQ(log.lines(), std::vector<std::string>{
                               "warning|Slow MD5 calculation: notes.txt (0.0MB) took 8.0s"});
}

}  // namespace
}  // namespace kestrova
