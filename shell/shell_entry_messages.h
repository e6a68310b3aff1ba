#pragma once

// The installer's messages that name the system, with an entry per desktop
// (platform/desktop.h). The Windows entry holds the product's own texts:
// the folder entry is the "Win+X" menu's row, the application-menu entry a
// Start Menu shortcut, and the registry entries need administrator rights.
// Here every entry is a file of the user's own, so the Linux entry names
// the folder menu and the application menu, and a failure points at the
// user's data folder instead.

#include "platform/desktop.h"

namespace kestrova {

// The messages of one entry's install and uninstall; "%1" is the system's
// description of the failure.
struct EntryMessages {
    const char* installed;
    const char* install_failed;
    const char* uninstalled;
    const char* uninstall_failed;
};

struct ShellEntryMessages {
    EntryMessages folder_entry;
    // The application-menu entry.
    const char* shortcut_created;
    const char* shortcut_create_failed;
    const char* shortcut_removed;
    const char* shortcut_not_found;
    const char* shortcut_remove_failed;
    // Ends the failures of the file, desktop and folder entries.
    const char* failure_advice;
};

inline constexpr platform::DesktopTexts<ShellEntryMessages> kShellEntryMessages{
    .windows = {{"Win+X menu installed successfully!", "Failed to install Win+X menu: %1",
                 "Win+X menu uninstalled successfully!", "Failed to uninstall Win+X menu: %1"},
                "Start Menu shortcut created successfully!",
                "Failed to create Start Menu shortcut: %1",
                "Start Menu shortcut removed successfully!",
                "Start Menu shortcut not found (already removed)",
                "Failed to remove Start Menu shortcut: %1",
                "\n\nYou may need to run as administrator."},
    .linux_desktop = {{"Folder menu installed successfully!", "Failed to install folder menu: %1",
                       "Folder menu uninstalled successfully!",
                       "Failed to uninstall folder menu: %1"},
                      "Application menu entry created successfully!",
                      "Failed to create application menu entry: %1",
                      "Application menu entry removed successfully!",
                      "Application menu entry not found (already removed)",
                      "Failed to remove application menu entry: %1",
                      "\n\nPlease make sure that your data folder ($XDG_DATA_HOME, usually "
                      "~/.local/share) can be written."},
};

}  // namespace kestrova
