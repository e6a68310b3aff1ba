#pragma once

// The installer's messages that name the system, with an entry per desktop
// (platform/desktop.h). The Windows entry holds the product's own texts:
// the folder entry is the "Win+X" menu's row, the application-menu entry a
// Start Menu shortcut, and the registry entries need administrator rights.
// Here every entry is a file of the user's own, so the Linux entry names
// the folder menu and the application menu, and a failure points at the
// user's data folder instead.

#include <QCoreApplication>
#include <QString>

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
    .windows =
        {{QT_TRANSLATE_NOOP("ShellEntryMessages", "Win+X menu installed successfully!"),
          QT_TRANSLATE_NOOP("ShellEntryMessages", "Failed to install Win+X menu: %1"),
          QT_TRANSLATE_NOOP("ShellEntryMessages", "Win+X menu uninstalled successfully!"),
          QT_TRANSLATE_NOOP("ShellEntryMessages", "Failed to uninstall Win+X menu: %1")},
         QT_TRANSLATE_NOOP("ShellEntryMessages", "Start Menu shortcut created successfully!"),
         QT_TRANSLATE_NOOP("ShellEntryMessages", "Failed to create Start Menu shortcut: %1"),
         QT_TRANSLATE_NOOP("ShellEntryMessages", "Start Menu shortcut removed successfully!"),
         QT_TRANSLATE_NOOP("ShellEntryMessages", "Start Menu shortcut not found (already removed)"),
         QT_TRANSLATE_NOOP("ShellEntryMessages", "Failed to remove Start Menu shortcut: %1"),
         QT_TRANSLATE_NOOP("ShellEntryMessages", "\n\nYou may need to run as administrator.")},
    .linux_desktop =
        {{QT_TRANSLATE_NOOP("ShellEntryMessages", "Folder menu installed successfully!"),
          QT_TRANSLATE_NOOP("ShellEntryMessages", "Failed to install folder menu: %1"),
          QT_TRANSLATE_NOOP("ShellEntryMessages", "Folder menu uninstalled successfully!"),
          QT_TRANSLATE_NOOP("ShellEntryMessages", "Failed to uninstall folder menu: %1")},
         QT_TRANSLATE_NOOP("ShellEntryMessages", "Application menu entry created successfully!"),
         QT_TRANSLATE_NOOP("ShellEntryMessages", "Failed to create application menu entry: %1"),
         QT_TRANSLATE_NOOP("ShellEntryMessages", "Application menu entry removed successfully!"),
         QT_TRANSLATE_NOOP("ShellEntryMessages",
                           "Application menu entry not found (already removed)"),
         QT_TRANSLATE_NOOP("ShellEntryMessages", "Failed to remove application menu entry: %1"),
         QT_TRANSLATE_NOOP("ShellEntryMessages",
                           "\n\nPlease make sure that your data folder ($XDG_DATA_HOME, usually "
                           "~/.local/share) can be written.")},
};

// A text of the installer's messages in the user's language; the texts are marked for
// translation in the context "ShellEntryMessages".
inline QString shell_entry_message(const char* text) {
    return QCoreApplication::translate("ShellEntryMessages", text);
}

}  // namespace kestrova
