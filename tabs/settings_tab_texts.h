#pragma once

// The Settings tab's texts that name the system, with an entry per desktop
// (platform/desktop.h): the start-up box and the desktop-integration
// panel. The Windows entry holds the product's own texts; the Linux entry
// names the file managers and menus that the entries are written for
// (platform/shell_entries.h).

#include <QCoreApplication>
#include <QString>

#include "platform/desktop.h"

namespace kestrova {

struct SettingsTabTexts {
    const char* auto_start;
    // The integration panel's two introductions and its three rows of
    // shutdown entries (rich text).
    const char* context_menu_intro;
    const char* shutdown_menu_intro;
    const char* desktop_menu_row;
    const char* folder_menu_row;
    const char* application_menu_row;
};

inline constexpr platform::DesktopTexts<SettingsTabTexts> kSettingsTabTexts{
    .windows =
        {QT_TRANSLATE_NOOP("SettingsTabTexts", "Start Kestrova when Windows starts"),
         QT_TRANSLATE_NOOP(
             "SettingsTabTexts",
             "<b>Windows Context Menu Integration</b><br>Right-click any file in Windows "
             "Explorer to view all backed up versions."),
         QT_TRANSLATE_NOOP(
             "SettingsTabTexts",
             "<b>Shutdown Menu Integration (3 Options)</b><br>Add 'Kestrova and Shutdown' to "
             "multiple Windows locations for easy access.<br>Perfect for ensuring backups "
             "before shutting down."),
         QT_TRANSLATE_NOOP("SettingsTabTexts", "<b>1. Desktop Menu:</b>"),
         QT_TRANSLATE_NOOP("SettingsTabTexts", "<b>2. Win+X Menu:</b>"),
         QT_TRANSLATE_NOOP("SettingsTabTexts", "<b>3. Start Menu:</b>")},
    .linux_desktop = {QT_TRANSLATE_NOOP("SettingsTabTexts", "Start Kestrova when you log in"),
                      QT_TRANSLATE_NOOP(
                          "SettingsTabTexts",
                          "<b>File Manager Integration</b><br>Right-click any file in your file "
                          "manager (Dolphin, Nautilus or Nemo) to view all backed up versions."),
                      QT_TRANSLATE_NOOP(
                          "SettingsTabTexts",
                          "<b>Shutdown Menu Integration (3 Options)</b><br>Add 'Kestrova and "
                          "Shutdown' to the desktop's menu, the file manager's folder menu and the "
                          "application menu for easy access.<br>Perfect for ensuring backups "
                          "before shutting down."),
                      QT_TRANSLATE_NOOP("SettingsTabTexts", "<b>1. Desktop Menu:</b>"),
                      QT_TRANSLATE_NOOP("SettingsTabTexts", "<b>2. Folder Menu:</b>"),
                      QT_TRANSLATE_NOOP("SettingsTabTexts", "<b>3. Application Menu:</b>")},
};

// A text of these tables in the user's language; the texts are marked for
// translation in the context "SettingsTabTexts".
inline QString settings_tab_text(const char* text) {
    return QCoreApplication::translate("SettingsTabTexts", text);
}

}  // namespace kestrova
