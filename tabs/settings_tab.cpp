#include "tabs/settings_tab.h"

#include "tabs/placeholder_label.h"

namespace kestrova {

SettingsTab::SettingsTab(QWidget* parent) : QWidget(parent) {
    add_placeholder_label(this, tr("Backup settings will appear here."));
}

}  // namespace kestrova
