#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/comparison_tools.h"
#include "platform/shutdown.h"
#include "platform/temporary_folders.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/test_environment.h"

namespace kestrova::platform {
namespace {

namespace fs = std::filesystem;

// An unset, empty or blank variable falls back to the system's command. Otherwise the first word
// is the program and the rest are its arguments. Runs of spaces give no empty arguments, and
// quotes do not group: "b c" in quotes becomes two arguments that keep their quote characters.
TEST(ShutdownCommandTest, TheVariableReplacesTheSystemsCommandSplitAtSpaces) {
    struct Case {
        const char* variable;  // nullptr: unset
        ShutdownCommand expected;
    };
    const Case cases[] = {
        {nullptr, system_shutdown_command()},
        {"", system_shutdown_command()},
        {"   ", system_shutdown_command()},
        {"true", {"true", {}}},
        {" /bin/echo  a  \"b c\" ", {"/bin/echo", {"a", "\"b", "c\""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variable == nullptr ? "(unset)" : c.variable);
        // Unset is passed as nullopt because a path must not be built from a null pointer. The
        // object is made anew in each pass, so one row's value does not carry over to the next.
        const test::ScopedEnvironment variable(
            "KESTROVA_SHUTDOWN_COMMAND",
            c.variable == nullptr ? std::nullopt : std::optional<fs::path>(c.variable));
        EXPECT_EQ(shutdown_command(), c.expected);
    }
}

TEST(ComparisonToolsTest, TheTableNamesFullProgramPaths) {
    const auto tools = default_comparison_tools();
    ASSERT_FALSE(tools.empty());
    for (const auto& tool : tools) {
        EXPECT_FALSE(tool.name.empty());
        // A full path means the program is not looked up through the search path or the current
        // folder.
        EXPECT_TRUE(tool.program.is_absolute()) << tool.program;
    }
}

TEST(TemporaryFolderTest, MakesUniqueFoldersInTheTemporaryFolder) {
    const fs::path temporary = test::make_scratch_dir("tmp");
    const test::ScopedEnvironment tmpdir(test::kTemporaryFolderVariable, temporary);
    const auto first = make_temporary_folder("kestrova_compare_");
    const auto second = make_temporary_folder("kestrova_compare_");
    ASSERT_TRUE(first.ok()) << first.error;
    ASSERT_TRUE(second.ok()) << second.error;
    EXPECT_NE(first.folder, second.folder);
    EXPECT_EQ(first.folder.parent_path(), temporary);
    // rfind with position 0 looks only at the start of the name, so a result of 0 means that it
    // begins with the prefix.
    EXPECT_EQ(first.folder.filename().string().rfind("kestrova_compare_", 0), 0u);
    EXPECT_TRUE(fs::is_directory(first.folder));

    // Overrides the same variable again while tmpdir is alive; locals end in reverse order, so
    // this one goes first.
    const test::ScopedEnvironment gone(test::kTemporaryFolderVariable, temporary / "missing");
    const auto failed = make_temporary_folder("kestrova_compare_");
    EXPECT_FALSE(failed.ok());
    EXPECT_TRUE(failed.folder.empty());
}

TEST(TemporaryFolderTest, RemovingATreeRemovesEverythingInIt) {
    const fs::path folder = test::make_scratch_dir("compare");
    test::write_file(folder / "sub" / "deeper" / "copy.txt", "x");
    test::write_file(folder / "top.txt", "y");
    EXPECT_EQ(remove_folder_tree(folder), std::nullopt);
    EXPECT_FALSE(fs::exists(folder));
    // Removing twice is allowed: nullopt means no error, also when there is nothing left to
    // remove.
    EXPECT_EQ(remove_folder_tree(folder), std::nullopt) << "a folder that is gone is fine";
}

// What instances that were ended at once left: folders of the prefix go,
// with everything in them; anything else stays.
TEST(TemporaryFolderTest, LeftFoldersOfThePrefixAreRemovedAndNothingElse) {
    const fs::path temporary = test::make_scratch_dir("tmp");
    const test::ScopedEnvironment tmpdir(test::kTemporaryFolderVariable, temporary);
    const auto left_one = make_temporary_folder("kestrova_compare_");
    const auto left_two = make_temporary_folder("kestrova_compare_");
    ASSERT_TRUE(left_one.ok() && left_two.ok());
    test::write_file(left_one.folder / "copy" / "report.docx", std::string(4096, 'r'));
    test::write_file(temporary / "kestrova_compare_notes.txt", "a file, not a folder");
    test::write_file(temporary / "another_program" / "keep.txt", "keep");

    const LeftFoldersRemoval removal = remove_left_temporary_folders("kestrova_compare_");
    EXPECT_EQ(removal.removed, 2u);
    EXPECT_TRUE(removal.errors.empty());
    EXPECT_FALSE(fs::exists(left_one.folder));
    EXPECT_FALSE(fs::exists(left_two.folder));
    EXPECT_TRUE(fs::exists(temporary / "kestrova_compare_notes.txt"));
    EXPECT_TRUE(fs::exists(temporary / "another_program" / "keep.txt"));
    EXPECT_EQ(remove_left_temporary_folders("kestrova_compare_").removed, 0u);
}

}  // namespace
}  // namespace kestrova::platform
