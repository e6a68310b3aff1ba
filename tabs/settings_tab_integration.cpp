// The Settings tab's desktop-integration panel: the file entry "View All
// Versions (Kestrova)" and the three "Kestrova and Shutdown" entries, each
// with its status and its Install and Uninstall buttons, and the
// administrator check that the entries outside the user's own store need.

#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/command_line/command_line.h"
#include "tabs/settings_tab.h"
#include "tabs/settings_tab_styles.h"
#include "tabs/settings_tab_texts.h"

namespace kestrova {
namespace {

namespace style = settings_tab_style;

QLabel* rich_label(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Setting the format outright means the markup is rendered without relying on Qt's guess about
    // whether the text is rich.
    label->setTextFormat(Qt::RichText);
    return label;
}

void show_status(QLabel* label, QPushButton* install, QPushButton* uninstall, bool installed) {
    label->setText(installed ? SettingsTab::tr("✓ Installed") : SettingsTab::tr("✗ Not Installed"));
    label->setStyleSheet(
        QLatin1String(installed ? style::kInstalledStatus : style::kNotInstalledStatus));
    install->setEnabled(!installed);
    uninstall->setEnabled(installed);
}

constexpr const char* kInstallationFailed =
    QT_TRANSLATE_NOOP("kestrova::SettingsTab", "Installation Failed");
constexpr const char* kUninstallationFailed =
    QT_TRANSLATE_NOOP("kestrova::SettingsTab", "Uninstallation Failed");

}  // namespace

QGroupBox* SettingsTab::create_integration_section() {
    auto* group = new QGroupBox(tr("Desktop Integration"), this);
    auto* layout = new QVBoxLayout(group);
    layout->addWidget(create_context_menu_block());

    auto* separator = new QFrame(group);
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);
    layout->addWidget(separator);

    layout->addWidget(create_shutdown_block());
    update_context_menu_status();
    update_all_shutdown_menu_status();
    return group;
}

QWidget* SettingsTab::create_context_menu_block() {
    auto* block = new QWidget(this);
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    QLabel* intro = rich_label(
        settings_tab_text(kSettingsTabTexts[services_.desktop].context_menu_intro), block);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto* row = new QHBoxLayout();
    context_menu_status_label_ = new QLabel(block);
    install_context_menu_btn_ = new QPushButton(tr("Install Context Menu"), block);
    install_context_menu_btn_->setStyleSheet(QLatin1String(style::kInstallContextMenuButton));
    uninstall_context_menu_btn_ = new QPushButton(tr("Uninstall Context Menu"), block);
    uninstall_context_menu_btn_->setStyleSheet(QLatin1String(palette::kPlainButton));
    connect(install_context_menu_btn_, &QPushButton::clicked, this,
            &SettingsTab::install_context_menu);
    connect(uninstall_context_menu_btn_, &QPushButton::clicked, this,
            &SettingsTab::uninstall_context_menu);
    row->addWidget(context_menu_status_label_);
    row->addStretch();
    row->addWidget(install_context_menu_btn_);
    row->addWidget(uninstall_context_menu_btn_);
    layout->addLayout(row);
    return block;
}

QWidget* SettingsTab::create_shutdown_block() {
    auto* block = new QWidget(this);
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    const SettingsTabTexts& texts = kSettingsTabTexts[services_.desktop];
    QLabel* intro = rich_label(settings_tab_text(texts.shutdown_menu_intro), block);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    const auto add_row = [&](const QString& caption, QLabel*& status, QPushButton*& install,
                             QPushButton*& uninstall, void (SettingsTab::*on_install)(),
                             void (SettingsTab::*on_uninstall)()) {
        auto* row = new QHBoxLayout();
        row->addWidget(rich_label(caption, block));
        status = new QLabel(block);
        install = new QPushButton(tr("Install"), block);
        uninstall = new QPushButton(tr("Uninstall"), block);
        for (QPushButton* button : {install, uninstall}) {
            button->setStyleSheet(QLatin1String(palette::kPlainButton));
        }
        connect(install, &QPushButton::clicked, this, on_install);
        connect(uninstall, &QPushButton::clicked, this, on_uninstall);
        row->addWidget(status);
        row->addStretch();
        row->addWidget(install);
        row->addWidget(uninstall);
        layout->addLayout(row);
    };
    add_row(settings_tab_text(texts.desktop_menu_row), desktop_menu_status_label_,
            install_desktop_menu_btn_, uninstall_desktop_menu_btn_,
            &SettingsTab::install_desktop_menu, &SettingsTab::uninstall_desktop_menu);
    add_row(settings_tab_text(texts.folder_menu_row), winx_menu_status_label_,
            install_winx_menu_btn_, uninstall_winx_menu_btn_, &SettingsTab::install_winx_menu,
            &SettingsTab::uninstall_winx_menu);
    add_row(settings_tab_text(texts.application_menu_row), start_menu_status_label_,
            install_start_menu_btn_, uninstall_start_menu_btn_, &SettingsTab::install_start_menu,
            &SettingsTab::uninstall_start_menu);

    auto* note =
        new QLabel(tr("<i>Tip: the tray icon's menu also offers Backup and Shutdown.</i>"), block);
    note->setTextFormat(Qt::RichText);
    note->setStyleSheet(QLatin1String(style::kTrayNote));
    layout->addWidget(note);
    return block;
}

// Queries the installer on each call rather than keeping a flag, so the row shows what the
// installer reports after a change.
void SettingsTab::update_context_menu_status() {
    show_status(context_menu_status_label_, install_context_menu_btn_, uninstall_context_menu_btn_,
                services_.make_installer().is_installed());
}

// Refreshes all three rows whichever of them was changed, so the six handlers can share it. One
// installer answers the three queries.
void SettingsTab::update_all_shutdown_menu_status() {
    const ContextMenuInstaller installer = services_.make_installer();
    show_status(desktop_menu_status_label_, install_desktop_menu_btn_, uninstall_desktop_menu_btn_,
                installer.is_shutdown_menu_installed());
    show_status(winx_menu_status_label_, install_winx_menu_btn_, uninstall_winx_menu_btn_,
                installer.is_winx_menu_installed());
    show_status(start_menu_status_label_, install_start_menu_btn_, uninstall_start_menu_btn_,
                installer.is_start_menu_shortcut_installed());
}

bool SettingsTab::check_admin_and_restart_if_needed() {
    if (services_.is_elevated()) {
        return true;
    }
    const QMessageBox::StandardButton answer = services_.dialogs->question(
        this, tr("Administrator Required"),
        tr("This feature requires administrator privileges to modify Windows "
           "registry.\n\nWould you like to restart Kestrova as administrator?"),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    if (answer != QMessageBox::Yes) {
        return false;
    }
    const ParsedCommandLine parsed = parse_command_line(*services_.arguments);
    const std::optional<std::string> error =
        services_.restart_elevated(elevated_restart_arguments(parsed.options));
    if (error) {
        services_.dialogs->warning(
            this, tr("Error"),
            tr("Failed to restart as administrator: %1").arg(QString::fromStdString(*error)));
        return false;
    }
    // The elevated instance takes over.
    services_.quit_application();
    return false;
}

bool SettingsTab::report_shell_result(const ShellResult& result, const char* failure_title) {
    if (result.success) {
        services_.dialogs->information(this, tr("Success"), result.message);
    } else {
        services_.dialogs->warning(this, tr(failure_title), result.message);
    }
    return result.success;
}

void SettingsTab::install_context_menu() {
    if (!check_admin_and_restart_if_needed()) {
        return;
    }
    // The row is refreshed only after a success. After a failure it keeps its earlier status, and
    // the user sees the installer's message instead.
    if (report_shell_result(services_.make_installer().install(), kInstallationFailed)) {
        update_context_menu_status();
    }
}

void SettingsTab::uninstall_context_menu() {
    if (!check_admin_and_restart_if_needed()) {
        return;
    }
    const QMessageBox::StandardButton answer = services_.dialogs->question(
        this, tr("Uninstall Context Menu"),
        tr("Are you sure you want to remove the context menu integration?"),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes) {
        return;
    }
    if (report_shell_result(services_.make_installer().uninstall(), kUninstallationFailed)) {
        update_context_menu_status();
    }
}

void SettingsTab::install_desktop_menu() {
    // The order of the operands carries the logic: && stops at the first false, so the installer
    // isn't touched without elevation and the rows aren't refreshed after a failure. For example,
    // elevated with a failing install gives one "Installation Failed" warning and no refresh.
    if (check_admin_and_restart_if_needed() &&
        report_shell_result(services_.make_installer().install_shutdown_menu(),
                            kInstallationFailed)) {
        update_all_shutdown_menu_status();
    }
}

void SettingsTab::uninstall_desktop_menu() {
    // Unlike the context menu's removal, this one runs without a confirmation question once the
    // process is elevated.
    if (check_admin_and_restart_if_needed() &&
        report_shell_result(services_.make_installer().uninstall_shutdown_menu(),
                            kUninstallationFailed)) {
        update_all_shutdown_menu_status();
    }
}

void SettingsTab::install_winx_menu() {
    // Behind the same administrator check as the desktop entry, and with the same short circuit.
    if (check_admin_and_restart_if_needed() &&
        report_shell_result(services_.make_installer().install_winx_menu(), kInstallationFailed)) {
        update_all_shutdown_menu_status();
    }
}

void SettingsTab::uninstall_winx_menu() {
    if (check_admin_and_restart_if_needed() &&
        report_shell_result(services_.make_installer().uninstall_winx_menu(),
                            kUninstallationFailed)) {
        update_all_shutdown_menu_status();
    }
}

// The shortcut lives in the user's own profile: no administrator check.
void SettingsTab::install_start_menu() {
    // report_shell_result() takes the result by reference to a temporary, which lives until the
    // whole condition has been evaluated.
    if (report_shell_result(services_.make_installer().install_start_menu_shortcut(),
                            kInstallationFailed)) {
        update_all_shutdown_menu_status();
    }
}

// Like the install above, this goes straight to the installer: neither elevation nor a
// confirmation is asked for.
void SettingsTab::uninstall_start_menu() {
    if (report_shell_result(services_.make_installer().uninstall_start_menu_shortcut(),
                            kUninstallationFailed)) {
        update_all_shutdown_menu_status();
    }
}

}  // namespace kestrova
