#pragma once

// The texts of the wizard's pages that name the system, one table per page
// with an entry per desktop (platform/desktop.h). The Windows entries are
// the product's own texts; the Linux entries say what is true there: no
// drive letters, the file system's root instead of the C: drive, logging
// in instead of Windows starting.

#include <QCoreApplication>
#include <QString>

#include "platform/desktop.h"

namespace kestrova {

struct WelcomePageTexts {
    const char* security_note;  // rich text
};

struct ExclusionsPageTexts {
    const char* subtitle;
    // The first of the page's tips, about the whole system drive.
    const char* whole_drive_tip_lead;
    const char* whole_drive_tip_text;
    // The note below the tips on what the walk skips (rich text).
    const char* pro_tip;
};

struct BackupLocationPageTexts {
    const char* description;
    const char* placeholder;
    // The text of the "Cloud Storage:" tip.
    const char* cloud_storage_tip;
    // The "Same Drive Warning" question.
    const char* same_drive_warning;
};

struct SchedulePageTexts {
    const char* auto_start;
};

inline constexpr platform::DesktopTexts<WelcomePageTexts> kWelcomePageTexts{
    .windows = {QT_TRANSLATE_NOOP(
        "WizardTexts",
        "<b>🛡️ Windows Security Note:</b> When first running Kestrova.exe, Windows "
        "Defender SmartScreen may show a warning because this is a new application "
        "that hasn't been widely installed yet. This is normal for new software. "
        "Click \"More info\" and then \"Run anyway\" to proceed. Kestrova is safe "
        "and does not contain malware.")},
    .linux_desktop = {QT_TRANSLATE_NOOP(
        "WizardTexts",
        "<b>🛡️ Security Note:</b> Kestrova runs with your own user rights: it "
        "never needs root to back up your files, and it reads only the files "
        "your user account may read. Kestrova is safe and does not contain "
        "malware.")},
};

inline constexpr platform::DesktopTexts<ExclusionsPageTexts> kExclusionsPageTexts{
    .windows = {QT_TRANSLATE_NOOP(
                    "WizardTexts",
                    "Choose which folders from your C: drive to include in your backup"),
                QT_TRANSLATE_NOOP("WizardTexts", "Don't backup the entire C: drive"),
                QT_TRANSLATE_NOOP("WizardTexts",
                                  "This includes Windows system files which don't need backing up"),
                QT_TRANSLATE_NOOP(
                    "WizardTexts",
                    "💡 <i>Pro tip: Junction points and shortcuts to other drives are automatically "
                    "skipped to prevent loops!</i>")},
    .linux_desktop =
        {QT_TRANSLATE_NOOP("WizardTexts",
                           "Choose which folders of this computer to include in your backup"),
         QT_TRANSLATE_NOOP("WizardTexts", "Don't backup the entire file system"),
         QT_TRANSLATE_NOOP("WizardTexts",
                           "This includes the operating system's own files (/usr, /var), which "
                           "don't need backing up"),
         QT_TRANSLATE_NOOP(
             "WizardTexts",
             "💡 <i>Pro tip: Symbolic links are automatically skipped to prevent loops, "
             "and so are the system's virtual folders such as /proc and /sys!</i>")},
};

inline constexpr platform::DesktopTexts<BackupLocationPageTexts> kBackupLocationPageTexts{
    .windows = {QT_TRANSLATE_NOOP(
                    "WizardTexts",
                    "Select where to store your backups.\n\n"
                    "⚠️ IMPORTANT: Use a different drive for maximum protection!\n"
                    "Recommended: External drive (E:\\), Network drive, or Cloud storage "
                    "(Google Drive, OneDrive)"),
                QT_TRANSLATE_NOOP("WizardTexts", "E:\\Backups or G:\\My Drive\\Kestrova"),
                QT_TRANSLATE_NOOP(
                    "WizardTexts",
                    "Google Drive (G:\\My Drive), OneDrive, Dropbox - accessible from anywhere, "
                    "protected from hardware failure"),
                QT_TRANSLATE_NOOP(
                    "WizardTexts",
                    "⚠️ Backup is on the C: drive!\n\n"
                    "This is NOT recommended. If the C: drive fails, you'll lose both your "
                    "files AND backups.\n\n"
                    "Are you sure you want to continue?")},
    .linux_desktop =
        {QT_TRANSLATE_NOOP("WizardTexts",
                           "Select where to store your backups.\n\n"
                           "⚠️ IMPORTANT: Use a different drive for maximum protection!\n"
                           "Recommended: External drive (mounted below /media), Network share, or "
                           "a synchronised cloud folder (Nextcloud, Dropbox)"),
         QT_TRANSLATE_NOOP("WizardTexts", "/media/backup-drive/Kestrova or /mnt/nas/Kestrova"),
         QT_TRANSLATE_NOOP("WizardTexts",
                           "A synchronised folder of Nextcloud or Dropbox, or an rclone mount - "
                           "accessible from anywhere, protected from hardware failure"),
         QT_TRANSLATE_NOOP("WizardTexts",
                           "⚠️ Backup is on the system drive!\n\n"
                           "This is NOT recommended. If the system drive fails, you'll lose both "
                           "your files AND backups.\n\n"
                           "Are you sure you want to continue?")},
};

inline constexpr platform::DesktopTexts<SchedulePageTexts> kSchedulePageTexts{
    .windows = {QT_TRANSLATE_NOOP("WizardTexts",
                                  "Start Kestrova when Windows starts (Recommended)")},
    .linux_desktop = {QT_TRANSLATE_NOOP("WizardTexts",
                                        "Start Kestrova when you log in (Recommended)")},
};

// A text of the wizard's tables in the user's language; the texts are marked for
// translation in the context "WizardTexts".
inline QString wizard_text(const char* text) {
    return QCoreApplication::translate("WizardTexts", text);
}

}  // namespace kestrova
