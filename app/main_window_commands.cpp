// The main window's command watcher: requests that a second launch hands
// over through the command file.

#include <QTabWidget>

#include "app/main_window.h"
#include "app/tab_index.h"
#include "tabs/recovery_tab.h"

namespace kestrova {

void KestrovaGUI::setup_command_watcher() {
    if (command_watcher_ == nullptr) {
        command_watcher_ = new CommandWatcher(
            services_.take_command, logger_,
            [this](const std::filesystem::path& file) { view_versions(file); }, this,
            [this] { show_window_from_tray(); });
    }
    command_watcher_->start();
}

void KestrovaGUI::check_for_commands() {
    if (command_watcher_ != nullptr) {
        command_watcher_->check_for_commands();
    }
}

void KestrovaGUI::view_versions(const std::filesystem::path& file) {
    show_window_from_tray();
    // Selecting the tab reloads its tree when another tab was current.
    tab_widget_->setCurrentIndex(tab_position(TabIndex::recovery));
    recovery_tab_->open_file_from_context_menu(file);
}

}  // namespace kestrova
