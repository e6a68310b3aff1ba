#include "platform/file_io.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/file_system.h"
#include "platform/path_text.h"
#include "tests/support/test_environment.h"

namespace kestrova::platform {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kMarker = ".part-";

// Reads from the current position to the end, so a second call gives nothing unless the file is
// rewound first.
std::string read_all(OpenFile& file) {
    std::string content;
    // Deliberately small, so that even short content takes several reads: ten bytes arrive as 4, 4
    // and 2, and then 0 ends the loop.
    char buffer[4];
    std::error_code error;
    for (std::size_t got; (got = file.read(buffer, sizeof buffer, error)) > 0;) {
        content.append(buffer, got);
    }
    // The loop stops on zero bytes alone, so the error has to be checked here to tell a failed
    // read from the end of the file. ASSERT cannot be used in a function that returns a value.
    EXPECT_FALSE(error) << error.message();
    return content;
}

TEST(FileIo, ATemporaryFileBesideTheDestinationIsAlwaysANewOne) {
    const fs::path folder = test::make_scratch_dir("copies");
    const fs::path destination = folder / "report.txt";
    std::error_code error;
    TemporaryFile first = create_temporary_beside(destination, kMarker, error);
    ASSERT_FALSE(error) << error.message();
    TemporaryFile second = create_temporary_beside(destination, kMarker, error);
    ASSERT_FALSE(error) << error.message();

    EXPECT_NE(first.path, second.path);
    for (const TemporaryFile* made : {&first, &second}) {
        EXPECT_EQ(made->path.parent_path(), folder);
        const std::string name = path_to_utf8(made->path.filename());
        EXPECT_EQ(name.rfind(".report.txt.part-", 0), 0u) << name;
        EXPECT_EQ(name.size(), std::string(".report.txt.part-").size() + 6) << name;
        EXPECT_TRUE(made->file.is_open());
    }
    first.file.write_all("hello", 5, error);
    first.file.close(error);
    ASSERT_FALSE(error) << error.message();
    EXPECT_EQ(test::read_file(first.path), "hello");
}

TEST(FileIo, ALongDestinationNameIsCutToFitTheFileSystem) {
    const fs::path folder = test::make_scratch_dir("copies");
    std::error_code error;
    const TemporaryFile made =
        create_temporary_beside(folder / (std::string(240, 'n') + ".txt"), kMarker, error);
    ASSERT_FALSE(error) << error.message();
    EXPECT_LE(made.path.filename().native().size(), 255u);
}

TEST(FileIo, ReadingGivesTheBytesAndRewindStartsAgain) {
    const fs::path file = test::make_scratch_dir("read") / "data.bin";
    test::write_file(file, "0123456789");
    std::error_code error;
    OpenFile open = open_for_reading(file, error);
    ASSERT_FALSE(error) << error.message();
    EXPECT_EQ(open.size(error), 10u);
    EXPECT_EQ(read_all(open), "0123456789");
    // The first read_all left the position at the end; without this the next one would return an
    // empty string.
    open.rewind(error);
    ASSERT_FALSE(error) << error.message();
    EXPECT_EQ(read_all(open), "0123456789");

    OpenFile missing = open_for_reading(file.parent_path() / "missing", error);
    EXPECT_TRUE(error);
    EXPECT_FALSE(missing.is_open());
}

TEST(FileIo, ACopyTakesTheSourcesModificationTime) {
    const fs::path folder = test::make_scratch_dir("times");
    test::write_file(folder / "source.txt", "abc");
    // Moved three days back so that the copy, created now, cannot have the same time by chance.
    fs::last_write_time(folder / "source.txt",
                        fs::last_write_time(folder / "source.txt") - std::chrono::hours(72));
    std::error_code error;
    const OpenFile source = open_for_reading(folder / "source.txt", error);
    TemporaryFile copy = create_temporary_beside(folder / "source.txt", kMarker, error);
    ASSERT_FALSE(error) << error.message();
    copy_times_and_permissions(source, copy.file, error);
    ASSERT_FALSE(error) << error.message();
    // The status is read by path only after closing, so the check also shows that closing leaves
    // the copied time in place.
    copy.file.close(error);

    const auto source_status = file_status(folder / "source.txt", error);
    const auto copy_status = file_status(copy.path, error);
    ASSERT_TRUE(source_status && copy_status) << error.message();
    EXPECT_EQ(copy_status->modified_seconds, source_status->modified_seconds);
    // Whole seconds alone would hide a time that was cut short on the way.
    EXPECT_EQ(copy_status->modified_nanoseconds, source_status->modified_nanoseconds);
}

}  // namespace
}  // namespace kestrova::platform
