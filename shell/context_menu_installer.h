#pragma once

// ContextMenuInstaller installs, removes and tests the four places from which
// the desktop starts Kestrova on the user's behalf:
//
//   1. "View All Versions (Kestrova)" on every file, which opens that file's
//      version history (--view-versions FILE);
//   2. "Kestrova and Shutdown" on the desktop background;
//   3. "Kestrova and Shutdown" on the background of any folder window (the
//      "Win+X" row of the Settings tab);
//   4. the application-menu entry "Kestrova and Shutdown".
//
// Entries 2 to 4 start the program with --backup-and-shutdown. Every entry
// points at the Kestrova executable (see `application_executable`), so an
// install after the program moved repairs it. The installer holds no state:
// every test reads the system afresh, and no operation ever throws.

#include <QString>
#include <filesystem>

#include "platform/desktop.h"

namespace kestrova {

struct ShellEntryMessages;

// The outcome of an install or uninstall: a flag and the message for the user.
struct ShellResult {
    bool success = false;
    QString message;
};

// The Kestrova executable the entries start: the running program, or, when
// the running program is the maintenance command beside it, the Kestrova
// executable in the same folder.
std::filesystem::path application_executable();

class ContextMenuInstaller {
public:
    // The entries start `application_executable()`.
    ContextMenuInstaller();
    // The entries start `executable` (tests), and the messages speak of
    // `desktop`.
    explicit ContextMenuInstaller(std::filesystem::path executable,
                                  platform::Desktop desktop = platform::this_desktop());

    const QString& menu_text() const { return menu_text_; }

    // The file entry.
    ShellResult install() const;
    ShellResult uninstall() const;
    bool is_installed() const;

    // The desktop-background entry.
    ShellResult install_shutdown_menu() const;
    ShellResult uninstall_shutdown_menu() const;
    bool is_shutdown_menu_installed() const;

    // The folder-background entry.
    ShellResult install_winx_menu() const;
    ShellResult uninstall_winx_menu() const;
    bool is_winx_menu_installed() const;

    // The application-menu entry.
    ShellResult install_start_menu_shortcut() const;
    ShellResult uninstall_start_menu_shortcut() const;
    bool is_start_menu_shortcut_installed() const;

private:
    std::filesystem::path executable_;
    const ShellEntryMessages* messages_;
    QString menu_text_;
};

// The file entry for callers that hold no installer: each makes a fresh
// installer and returns its `install`, `uninstall` or `is_installed`.
ShellResult install_context_menu();
ShellResult uninstall_context_menu();
bool is_context_menu_installed();

}  // namespace kestrova
