// The wizard's texts that name the system: the Windows table keeps the
// product's texts word for word (the Windows GUI is not built here, so this
// is where they are checked), and the Linux table names nothing of Windows.

#include "wizard/wizard_texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/windows_words.h"

namespace kestrova {
namespace {

using platform::Desktop;

// Every text of every page for `desktop`, in the tables' order.
std::vector<std::string> page_texts(Desktop desktop) {
    const WelcomePageTexts& welcome = kWelcomePageTexts[desktop];
    const ExclusionsPageTexts& exclusions = kExclusionsPageTexts[desktop];
    const BackupLocationPageTexts& location = kBackupLocationPageTexts[desktop];
    const SchedulePageTexts& schedule = kSchedulePageTexts[desktop];
    return {welcome.security_note,
            exclusions.subtitle,
            exclusions.whole_drive_tip_lead,
            exclusions.whole_drive_tip_text,
            exclusions.pro_tip,
            location.description,
            location.placeholder,
            location.cloud_storage_tip,
            location.same_drive_warning,
            schedule.auto_start};
}

TEST(WizardTexts, TheWindowsTablesHoldTheProductsTexts) {
    const std::vector<std::string> expected = {
        "<b>🛡️ Windows Security Note:</b> When first running Kestrova.exe, Windows Defender "
        "SmartScreen may show a warning because this is a new application that hasn't been "
        "widely installed yet. This is normal for new software. Click \"More info\" and then "
        "\"Run anyway\" to proceed. Kestrova is safe and does not contain malware.",
        "Choose which folders from your C: drive to include in your backup",
        "Don't backup the entire C: drive",
        "This includes Windows system files which don't need backing up",
        "💡 <i>Pro tip: Junction points and shortcuts to other drives are automatically skipped "
        "to prevent loops!</i>",
        "Select where to store your backups.\n\n⚠️ IMPORTANT: Use a different drive for "
        "maximum protection!\nRecommended: External drive (E:\\), Network drive, or Cloud "
        "storage (Google Drive, OneDrive)",
        "E:\\Backups or G:\\My Drive\\Kestrova",
        "Google Drive (G:\\My Drive), OneDrive, Dropbox - accessible from anywhere, protected "
        "from hardware failure",
        "⚠️ Backup is on the C: drive!\n\nThis is NOT recommended. If the C: drive fails, "
        "you'll lose both your files AND backups.\n\nAre you sure you want to continue?",
        "Start Kestrova when Windows starts (Recommended)",
    };
    EXPECT_EQ(page_texts(Desktop::windows), expected);
}

TEST(WizardTexts, TheLinuxTablesNameNothingOfWindows) {
    const std::vector<std::string> windows = page_texts(Desktop::windows);
    const std::vector<std::string> linux_texts = page_texts(Desktop::linux_desktop);
    ASSERT_EQ(linux_texts.size(), windows.size());
    for (std::size_t i = 0; i < linux_texts.size(); ++i) {
        SCOPED_TRACE(linux_texts[i]);
        EXPECT_FALSE(linux_texts[i].empty());
        EXPECT_EQ(test::windows_words_in(linux_texts[i]), std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace kestrova
