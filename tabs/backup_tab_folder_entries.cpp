// The Backup tab's word on stored folder entries that name no folder.

#include "tabs/backup_tab.h"

namespace kestrova {

void BackupTab::tell_refused_folder_entries() {
    QStringList untold;
    for (const QString& entry : settings_.refused_folder_entries()) {
        if (!told_refused_entries_.contains(entry) && !untold.contains(entry)) {
            untold.append(entry);
        }
    }
    if (untold.isEmpty()) {
        return;
    }
    told_refused_entries_.append(untold);
    QStringList lines;
    for (const QString& entry : untold) {
        lines.append(QStringLiteral("    \"%1\"").arg(entry));
    }
    services_.dialogs->warning(
        this, tr("Folders Not Backed Up"),
        tr("These entries of the folder selection are not full paths, so they name "
           "no folder and are not backed up:\n\n%1\n\n"
           "An earlier version of Kestrova stored a folder whose name holds a comma "
           "as two entries. Open \"Change Folders...\" on the Settings tab, tick the "
           "folders you want to back up and press OK: the entries above are then "
           "removed.\n\nThe other folders are backed up as usual.")
            .arg(lines.join(QLatin1Char('\n'))));
}

}  // namespace kestrova
