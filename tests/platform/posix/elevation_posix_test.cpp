// Here the shell entries need no administrator rights: every process counts
// as elevated, and an elevated start is a plain start that nobody waits for.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "platform/elevation.h"
#include "tests/support/eventually.h"
#include "tests/support/test_environment.h"

namespace kestrova::platform {
namespace {

namespace fs = std::filesystem;

TEST(ElevationPosixTest, EveryProcessCountsAsElevated) {
    EXPECT_TRUE(process_is_elevated());
}

TEST(ElevationPosixTest, AnElevatedStartHandsOverEachArgumentIntact) {
    const fs::path folder = test::make_scratch_dir("elevated");
    const fs::path record = folder / "record";
    const fs::path program = folder / "program";
    // `$0` is the script's own path, which puts both files in the scratch folder. The rename makes
    // the record appear only once it is complete.
    test::write_file(program,
                     "#!/bin/sh\nprintf '%s\\0' \"$@\" > \"$0.partial\"\n"
                     "mv \"$0.partial\" \"$(dirname \"$0\")/record\"\n");
    ::chmod(program.c_str(), 0755);

    // The zero byte after each argument keeps the boundaries visible even for the empty one, which
    // adds that single byte.
    const std::vector<std::string> arguments = {"--view-versions", "/a dir/it's \"x\"", ""};
    ASSERT_EQ(start_elevated(program, arguments), std::nullopt);
    ASSERT_TRUE(test::eventually([&] { return fs::exists(record); }));
    std::string expected;
    for (const auto& argument : arguments) {
        // Appends a character; the string literal "\0" would count as empty and add nothing.
        expected += argument + '\0';
    }
    EXPECT_EQ(test::read_file(record), expected);

    // A start that fails is still reported, even though a successful one is not waited for.
    const auto missing = start_elevated(folder / "missing", {});
    ASSERT_TRUE(missing.has_value());
    EXPECT_NE(missing->find("No such file or directory"), std::string::npos) << *missing;
}

}  // namespace
}  // namespace kestrova::platform
