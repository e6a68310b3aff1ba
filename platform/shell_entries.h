#pragma once

// The places from which the desktop starts the program on the user's
// behalf: a menu entry on every file, one on the desktop's background, one
// on the background of a folder window, and an entry of the application
// menu. The entry itself is the only record: every test reads the system
// afresh.
//
// On Windows the first three are keys below HKEY_CLASSES_ROOT (machine-wide
// when created, so they need administrator rights) and the fourth is a
// shell link in the user's Start-menu folder. Here every entry is a set of
// files of the user's own below $XDG_DATA_HOME (else ~/.local/share), in
// the forms the file managers read: Dolphin's service menus, Nautilus's
// scripts, Nemo's actions and the desktop's application menu.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kestrova::platform {

enum class ShellEntry {
    file_versions,     // on every file; the command gets the file's path
    desktop_shutdown,  // on the desktop's background
    folder_shutdown,   // on the background of a folder window
    menu_shortcut,     // in the application (Start) menu
};

// The entries' texts. They also name the entries where a file manager
// shows a file's name (a Nautilus script, the application-menu entry, the
// Windows shell link).
inline constexpr const char* kFileEntryText = "View All Versions (Kestrova)";
inline constexpr const char* kShutdownEntryText = "Kestrova and Shutdown";
inline constexpr const char* kMenuShortcutDescription = "Run backup and shutdown computer";

// What an entry starts: `executable` with `arguments`; the file entry adds
// the file's path after them.
struct ShellCommand {
    std::filesystem::path executable;
    std::vector<std::string> arguments;
};

// Test only: the path of a key below HKEY_CURRENT_USER that takes
// HKEY_CLASSES_ROOT's place on Windows, so that a test never changes the
// real shell entries. Nothing else reads it.
inline constexpr const char* kTestClassesRootVariable = "KESTROVA_TEST_CLASSES_ROOT";

// Writes `entry` for `command`, replacing one that exists (so an install
// after the executable moved repairs the entry). Nothing on success, else
// the system's description of the failure; what was written before the
// failure stays.
std::optional<std::string> install_shell_entry(ShellEntry entry, const ShellCommand& command);

struct ShellEntryRemoval {
    bool removed = false;  // something of the entry was there and is gone
    std::string error;     // empty on success

    bool ok() const { return error.empty(); }
};

// Removes `entry`; an entry that is not there is no failure.
ShellEntryRemoval remove_shell_entry(ShellEntry entry);

// True when `entry` is there; any failure to tell counts as not there.
bool shell_entry_installed(ShellEntry entry);

// One sentence for the user after a failed application-menu entry: make
// sure the part of the system that makes such entries is there.
std::string menu_shortcut_hint();

}  // namespace kestrova::platform
