#include "tabs/recovery_tab.h"

#include "tabs/placeholder_label.h"

namespace kestrova {

RecoveryTab::RecoveryTab(QWidget* parent) : QWidget(parent) {
    add_placeholder_label(this, tr("Backed-up files and their versions will appear here."));
}

void RecoveryTab::load_file_tree() {
    ++load_file_tree_calls_;
}

void RecoveryTab::open_file_from_context_menu(const std::filesystem::path& /*file*/) {}

void RecoveryTab::remove_comparison_folders() {}

}  // namespace kestrova
