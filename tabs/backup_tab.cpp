#include "tabs/backup_tab.h"

#include "tabs/placeholder_label.h"

namespace kestrova {

BackupTab::BackupTab(QWidget* parent) : QWidget(parent) {
    add_placeholder_label(this, tr("Backup status and history will appear here."));
}

void BackupTab::run_backup() {
    ++run_backup_calls_;
}

}  // namespace kestrova
