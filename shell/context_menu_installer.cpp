#include "shell/context_menu_installer.h"

#include <exception>
#include <string>
#include <utility>

#include "app/command_line/command_line.h"
#include "platform/shell_entries.h"
#include "shell/shell_entry_messages.h"

namespace kestrova {
namespace {

using platform::ShellEntry;

// The file and desktop entries say the same on every desktop.
constexpr EntryMessages kFileEntryMessages{
    QT_TRANSLATE_NOOP("ShellEntryMessages", "Context menu installed successfully!"),
    QT_TRANSLATE_NOOP("ShellEntryMessages", "Failed to install context menu: %1"),
    QT_TRANSLATE_NOOP("ShellEntryMessages", "Context menu uninstalled successfully!"),
    QT_TRANSLATE_NOOP("ShellEntryMessages", "Failed to uninstall context menu: %1"),
};
constexpr EntryMessages kDesktopEntryMessages{
    QT_TRANSLATE_NOOP("ShellEntryMessages", "Shutdown menu installed successfully!"),
    QT_TRANSLATE_NOOP("ShellEntryMessages", "Failed to install shutdown menu: %1"),
    QT_TRANSLATE_NOOP("ShellEntryMessages", "Shutdown menu uninstalled successfully!"),
    QT_TRANSLATE_NOOP("ShellEntryMessages", "Failed to uninstall shutdown menu: %1"),
};

QString text(const std::string& utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

ShellResult succeeded(const char* message) {
    return {true, shell_entry_message(message)};
}

ShellResult failed(const char* message, const std::string& error, const char* advice) {
    return {false, shell_entry_message(message).arg(text(error)) + shell_entry_message(advice)};
}

// Runs `operation`, turning anything it throws into the failure pair: no
// installer operation ever lets an exception out.
template <typename Operation>
ShellResult guarded(Operation operation, const char* failure, const char* advice) {
    try {
        return operation();
    } catch (const std::exception& exception) {
        return failed(failure, exception.what(), advice);
    }
}

// Only file_versions gets the view option. The desktop, folder and menu shortcut entries all get
// the backup and shutdown option, and so would a new ShellEntry value unless a case is added here.
platform::ShellCommand command_for(ShellEntry entry, const std::filesystem::path& executable) {
    const std::string_view option =
        entry == ShellEntry::file_versions ? kViewVersionsOption : kBackupAndShutdownOption;
    return {executable, {std::string(option)}};
}

ShellResult install_entry(ShellEntry entry, const std::filesystem::path& executable,
                          const EntryMessages& messages, const char* advice) {
    return guarded(
        [&] {
            if (const auto error =
                    platform::install_shell_entry(entry, command_for(entry, executable))) {
                return failed(messages.install_failed, *error, advice);
            }
            return succeeded(messages.installed);
        },
        messages.install_failed, advice);
}

ShellResult uninstall_entry(ShellEntry entry, const EntryMessages& messages, const char* advice) {
    return guarded(
        [&] {
            const auto removal = platform::remove_shell_entry(entry);
            if (!removal.ok()) {
                return failed(messages.uninstall_failed, removal.error, advice);
            }
            return succeeded(messages.uninstalled);
        },
        messages.uninstall_failed, advice);
}

bool entry_installed(ShellEntry entry) {
    try {
        return platform::shell_entry_installed(entry);
    } catch (const std::exception&) {
        // A check that throws counts as "not installed", so false can also mean that the state
        // could not be read.
        return false;
    }
}

}  // namespace

// When the context menu tool is running, application_executable() answers the application beside
// it, so the entries start the application and not the tool.
ContextMenuInstaller::ContextMenuInstaller() : ContextMenuInstaller(application_executable()) {}

ContextMenuInstaller::ContextMenuInstaller(std::filesystem::path executable,
                                           platform::Desktop desktop)
    : executable_(std::move(executable)),
      messages_(&kShellEntryMessages[desktop]),
      menu_text_(QString::fromUtf8(platform::kFileEntryText)) {}

ShellResult ContextMenuInstaller::install() const {
    return install_entry(ShellEntry::file_versions, executable_, kFileEntryMessages,
                         messages_->failure_advice);
}

ShellResult ContextMenuInstaller::uninstall() const {
    return uninstall_entry(ShellEntry::file_versions, kFileEntryMessages,
                           messages_->failure_advice);
}

bool ContextMenuInstaller::is_installed() const {
    return entry_installed(ShellEntry::file_versions);
}

ShellResult ContextMenuInstaller::install_shutdown_menu() const {
    return install_entry(ShellEntry::desktop_shutdown, executable_, kDesktopEntryMessages,
                         messages_->failure_advice);
}

ShellResult ContextMenuInstaller::uninstall_shutdown_menu() const {
    return uninstall_entry(ShellEntry::desktop_shutdown, kDesktopEntryMessages,
                           messages_->failure_advice);
}

bool ContextMenuInstaller::is_shutdown_menu_installed() const {
    return entry_installed(ShellEntry::desktop_shutdown);
}

ShellResult ContextMenuInstaller::install_winx_menu() const {
    return install_entry(ShellEntry::folder_shutdown, executable_, messages_->folder_entry,
                         messages_->failure_advice);
}

ShellResult ContextMenuInstaller::uninstall_winx_menu() const {
    return uninstall_entry(ShellEntry::folder_shutdown, messages_->folder_entry,
                           messages_->failure_advice);
}

bool ContextMenuInstaller::is_winx_menu_installed() const {
    return entry_installed(ShellEntry::folder_shutdown);
}

ShellResult ContextMenuInstaller::install_start_menu_shortcut() const {
    // The hint after the blank line says which part of the system makes
    // the entry; there is no administrator advice, as none is needed.
    const std::string hint = "\n\n" + platform::menu_shortcut_hint();
    return guarded(
        [&] {
            if (const auto error = platform::install_shell_entry(
                    ShellEntry::menu_shortcut,
                    command_for(ShellEntry::menu_shortcut, executable_))) {
                return failed(messages_->shortcut_create_failed, *error, hint.c_str());
            }
            return succeeded(messages_->shortcut_created);
        },
        messages_->shortcut_create_failed, hint.c_str());
}

ShellResult ContextMenuInstaller::uninstall_start_menu_shortcut() const {
    return guarded(
        [this] {
            const auto removal = platform::remove_shell_entry(ShellEntry::menu_shortcut);
            if (!removal.ok()) {
                return failed(messages_->shortcut_remove_failed, removal.error, "");
            }
            return succeeded(removal.removed ? messages_->shortcut_removed
                                             : messages_->shortcut_not_found);
        },
        messages_->shortcut_remove_failed, "");
}

bool ContextMenuInstaller::is_start_menu_shortcut_installed() const {
    return entry_installed(ShellEntry::menu_shortcut);
}

// Each of these free functions builds a fresh installer, so the executable path is worked out anew
// on every call.
ShellResult install_context_menu() {
    return ContextMenuInstaller().install();
}

ShellResult uninstall_context_menu() {
    return ContextMenuInstaller().uninstall();
}

bool is_context_menu_installed() {
    return ContextMenuInstaller().is_installed();
}

}  // namespace kestrova
