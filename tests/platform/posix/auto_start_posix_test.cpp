// The autostart entry in a configuration folder of the test's own.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "platform/auto_start.h"
#include "platform/posix/desktop_entry.h"
#include "platform/standard_folders.h"
#include "tests/support/test_environment.h"

namespace kestrova::platform {
namespace {

namespace fs = std::filesystem;

fs::path entry_file() {
    return config_folder() / "autostart" / "Kestrova.desktop";
}

// Reads an Exec value back the way a desktop does:
// the string escapes first, then "%%", then the quoting of one argument.
std::string read_exec_argument(const std::string& value) {
    std::string unescaped;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // The first layer turns a backslash and its successor into one character. Two backslashes
        // and a dollar sign in the file become `\$` here, and the second loop reduces that to `$`.
        // A backslash at the very end has no successor and is copied as it is.
        if (value[i] == '\\' && i + 1 < value.size()) {
            const char next = value[++i];
            unescaped += next == 'n' ? '\n' : next == 't' ? '\t' : next == 'r' ? '\r' : next;
        } else if (value[i] == '%' && i + 1 < value.size() && value[i + 1] == '%') {
            // A doubled percent sign counts once, and the extra step skips its second half, so
            // "%%%%" gives "%%".
            unescaped += '%';
            ++i;
        } else {
            unescaped += value[i];
        }
    }
    EXPECT_GE(unescaped.size(), 2u);
    EXPECT_EQ(unescaped.front(), '"');
    EXPECT_EQ(unescaped.back(), '"');
    std::string argument;
    // Runs strictly between the outer quotes, from index 1 to size - 2.
    for (std::size_t i = 1; i + 1 < unescaped.size(); ++i) {
        // The second layer: a backslash makes the next character literal, so that character is
        // appended without the check below.
        if (unescaped[i] == '\\') {
            ++i;
        } else {
            // Inside double quotes these three would end the argument or start an expansion, so
            // they may appear only after a backslash.
            EXPECT_TRUE(unescaped[i] != '"' && unescaped[i] != '`' && unescaped[i] != '$')
                << unescaped;
        }
        argument += unescaped[i];
    }
    return argument;
}

TEST(DesktopEntry, ExecArgumentsSurviveTheReadersRules) {
    struct Case {
        std::string argument;
        std::string written;
    };
    // Quoting comes first and string escaping second. A quote in the argument gets one backslash
    // from the quoting, which the escaping doubles, so two precede it in the file. A backslash
    // becomes two, then four. The byte that is not UTF-8 passes through unchanged.
    const Case cases[] = {
        {"/opt/kestrova/bin/kestrova", "\"/opt/kestrova/bin/kestrova\""},
        {"/home/a b/kestrova", "\"/home/a b/kestrova\""},
        {"/x/\"q\"", "\"/x/\\\\\"q\\\\\"\""},
        {"/x/$HOME`id`", "\"/x/\\\\$HOME\\\\`id\\\\`\""},
        {"/x/back\\slash", "\"/x/back\\\\\\\\slash\""},
        {"/x/100%", "\"/x/100%%\""},
        {"/x/line\nbreak\ttab", "\"/x/line\\nbreak\\ttab\""},
        {"/x/caf\xe9", "\"/x/caf\xe9\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        const std::string written = desktop_exec_argument(c.argument);
        // The fixed text pins the file format, and reading it back shows that this text really
        // means the argument.
        EXPECT_EQ(written, c.written);
        EXPECT_EQ(read_exec_argument(written), c.argument);
    }
}

TEST(DesktopEntry, StringValuesAndPlainWordsSurviveTheReadersRules) {
    struct Case {
        std::string value;
        std::string written;
    };
    // Plain values have only the escaping layer: a backslash is doubled once, while percent signs,
    // quotes and dollars stay. Spaces become `\s` at either end only, and a lone space, being both
    // ends at once, is written once.
    const Case strings[] = {
        {"/opt/kestrova/kvx_icon.png", "/opt/kestrova/kvx_icon.png"},
        {"/x/back\\slash/100%", "/x/back\\\\slash/100%"},
        {"/x/line\nbreak\ttab\rend", "/x/line\\nbreak\\ttab\\rend"},
        {" /x/spaced ", "\\s/x/spaced\\s"},
        {" ", "\\s"},
        {"/x/\"quoted\" $dollar", "/x/\"quoted\" $dollar"},
    };
    for (const Case& c : strings) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(desktop_string_value(c.value), c.written);
    }
    // Options stay as they are; anything a reader would split or expand is
    // quoted.
    EXPECT_EQ(desktop_exec_word("--backup-and-shutdown"), "--backup-and-shutdown");
    EXPECT_EQ(desktop_exec_word("a b"), desktop_exec_argument("a b"));
    // Without the quotes an empty word would vanish from the command line.
    EXPECT_EQ(desktop_exec_word(""), "\"\"");
    EXPECT_EQ(desktop_exec_word("50%"), "\"50%%\"");
}

TEST(AutoStartEntry, WritesReplacesAndRemovesTheDesktopsEntry) {
    // These two checks come before any write: they stop the test unless the configuration folder
    // lies under the isolated root, so the user's own autostart entry is not touched.
    ASSERT_EQ(config_folder(), fs::path(std::getenv("XDG_CONFIG_HOME")));
    ASSERT_EQ(config_folder().native().rfind(test::isolated_root().native(), 0), 0u);

    // Removing what is not there is no failure, even without the folder.
    EXPECT_EQ(remove_auto_start_entry(), std::nullopt);

    ASSERT_EQ(write_auto_start_entry("/old place/kestrova"), std::nullopt);
    // The second write must replace the first entry whole, so the content below names only the new
    // place. The icon path is built from the executable's folder, and it stands unquoted because
    // Icon is a plain string value, unlike Exec.
    ASSERT_EQ(write_auto_start_entry("/new place/kestrova"), std::nullopt);
    const std::string content = test::read_file(entry_file());
    EXPECT_EQ(content,
              "[Desktop Entry]\nType=Application\nName=Kestrova\n"
              "Comment=Start Kestrova when you log in\nExec=\"/new place/kestrova\"\n"
              "Icon=/new place/kvx_icon.png\n"
              "Terminal=false\nX-GNOME-Autostart-enabled=true\n");
    struct stat status {};
    ASSERT_EQ(::stat(entry_file().c_str(), &status), 0);
    // The mask drops the file type bits that `st_mode` also holds.
    EXPECT_EQ(status.st_mode & 0777, 0644u);
    // No temporary file is left beside it.
    int files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(entry_file().parent_path())) {
        ++files;
    }
    EXPECT_EQ(files, 1);

    EXPECT_EQ(remove_auto_start_entry(), std::nullopt);
    EXPECT_FALSE(fs::exists(entry_file()));
    EXPECT_EQ(remove_auto_start_entry(), std::nullopt);
}

// Installed, with its images in {prefix}/share/kestrova, the entry names the
// program's icon by the icon theme's name instead of a path.
TEST(AutoStartEntry, AnInstalledProgramsEntryNamesItsIconByName) {
    const fs::path prefix = test::make_scratch_dir("installed") / "usr";
    test::write_file(prefix / "share" / "kestrova" / "kvx_icon.png", "image");
    ASSERT_EQ(write_auto_start_entry(prefix / "bin" / "kestrova"), std::nullopt);
    EXPECT_NE(test::read_file(entry_file()).find("\nIcon=app.kestrova.Kestrova\n"),
              std::string::npos);
    EXPECT_EQ(remove_auto_start_entry(), std::nullopt);
}

TEST(AutoStartEntry, FailuresCarryTheSystemsDescription) {
    // The autostart folder is a file: the entry cannot be written, and is
    // not there to be removed.
    fs::create_directories(config_folder());
    test::write_file(config_folder() / "autostart", "not a folder");
    const auto written = write_auto_start_entry("/x/kestrova");
    ASSERT_TRUE(written.has_value());
    EXPECT_FALSE(written->empty());
    // A path that runs through a file counts as an absent entry, so removing succeeds where
    // writing failed.
    EXPECT_EQ(remove_auto_start_entry(), std::nullopt);
    // Clears the name so that a real folder can be created there next.
    fs::remove(config_folder() / "autostart");

    // The entry's name taken by a folder that holds something: removing fails.
    fs::create_directories(entry_file() / "inside");
    const auto removed = remove_auto_start_entry();
    ASSERT_TRUE(removed.has_value());
    // The message has to name the entry's path, so a reader can find what is in the way.
    EXPECT_NE(removed->find(entry_file().native()), std::string::npos) << *removed;
    // A file cannot take the place of a folder either, so writing fails as well.
    EXPECT_TRUE(write_auto_start_entry("/x/kestrova").has_value());
}

TEST(AutoStartEntry, TheRunningExecutableIsThisTestProgram) {
    const fs::path executable = running_executable();
    ASSERT_FALSE(executable.empty());
    EXPECT_TRUE(executable.is_absolute());
    // Compares the files themselves, not their spelling, and follows the /proc link to the program
    // being run.
    EXPECT_TRUE(fs::equivalent(executable, "/proc/self/exe"));
}

}  // namespace
}  // namespace kestrova::platform
