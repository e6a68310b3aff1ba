// The Settings tab's changes of what is backed up and where: the folders
// (through the wizard's folder page in a dialog), the backup location, and
// the user's exclusion patterns. Each is stored at once.

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>

#include "app/backup_plan/backup_location.h"
#include "app/settings/path_text.h"
#include "engine/catalogue/database.h"
#include "engine/scan/exclusion_rules.h"
#include "tabs/settings_tab.h"
#include "tabs/settings_tab_styles.h"
#include "wizard/empty_selection_question.h"

namespace kestrova {
namespace {

namespace style = settings_tab_style;

// The dialog opens at 800 by 700 and can be made no smaller than 750 by 650.
constexpr int kFolderDialogMinimumWidth = 750;
constexpr int kFolderDialogMinimumHeight = 650;
constexpr int kFolderDialogWidth = 800;
constexpr int kFolderDialogHeight = 700;

// Keeps the order and number of the built-in table, on which first_user_pattern_row() relies. The
// length is passed along because a string_view need not end in a null character.
QStringList builtin_patterns() {
    QStringList patterns;
    for (const std::string_view pattern : kBuiltinExcludePatterns) {
        patterns.append(QString::fromUtf8(pattern.data(), static_cast<qsizetype>(pattern.size())));
    }
    return patterns;
}

}  // namespace

void SettingsTab::change_source_directory() {
    const QMessageBox::StandardButton answer = services_.dialogs->question(
        this, tr("Change Source Folders"),
        tr("This will open the folder selection wizard where you can choose which "
           "folders to back up.\n\nYour backup history will remain intact.\n\n"
           "Do you want to continue?"),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    if (answer != QMessageBox::Yes) {
        return;
    }

    QDialog dialog(this);
    dialog.setWindowTitle(tr("Select Folders to Backup"));
    dialog.setMinimumSize(kFolderDialogMinimumWidth, kFolderDialogMinimumHeight);
    dialog.resize(kFolderDialogWidth, kFolderDialogHeight);
    auto* layout = new QVBoxLayout(&dialog);
    auto* page = new ExclusionsPage(services_.folder_page, &dialog);
    layout->addWidget(page);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    // No: the dialog stays open with its selection.
    connect(buttons, &QDialogButtonBox::accepted, &dialog, [this, page, &dialog] {
        if (page->get_checked_folders().isEmpty() &&
            !confirm_empty_folder_selection(*services_.dialogs, &dialog)) {
            return;
        }
        dialog.accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);

    // Everything starts from what is stored, so that OK without a change
    // keeps it. An entry that is not a full path is not ticked: OK drops it.
    page->initializePage();
    page->set_selection(settings_.included_folders(), settings_.excluded_folders());
    page->file_types_edit()->setPlainText(settings_.excluded_file_types_text());
    page->size_limit_spin()->setValue(settings_.max_file_size_mb());
    page->size_limit_check()->setChecked(settings_.exclude_large_files());

    if (services_.dialogs->run_modal(dialog) != QDialog::Accepted) {
        return;
    }
    const QStringList folders = page->get_checked_folders();
    settings_.set_included_folders(folders);
    settings_.set_excluded_folders(page->get_excluded_folders());
    settings_.set_excluded_file_types_text(page->file_types_edit()->toPlainText());
    settings_.set_exclude_large_files(page->size_limit_check()->isChecked());
    settings_.set_max_file_size_mb(page->size_limit_spin()->value());
    settings_.sync();
    services_.dialogs->information(
        this, tr("Folders Updated"),
        tr("Successfully updated folder selection.\n\n%1 folder(s) will be backed "
           "up.\n\nRun a new backup to include the changes.")
            .arg(folders.size()));
    load_settings();
}

void SettingsTab::change_backup_directory() {
    MessageRequest warning;
    warning.kind = MessageKind::warning;
    warning.title = tr("⚠️ CRITICAL WARNING");
    warning.text =
        tr("<b>Changing the backup directory is a MAJOR change!</b><br><br>This will:<br>• Start a "
           "completely new backup set<br>• Make your old backups inaccessible from the "
           "application<br>• Require storing all files again<br><br><b>Your old backups will "
           "remain on disk but won't be visible in Kestrova.</b><br><br>Are you sure you want to "
           "do this?");
    warning.text_format = Qt::RichText;
    warning.buttons = QMessageBox::Yes | QMessageBox::No;
    warning.default_button = QMessageBox::No;
    warning.escape_button = QMessageBox::No;
    if (services_.dialogs->message(this, warning) != QMessageBox::Yes) {
        return;
    }

    const QString chosen = services_.dialogs->existing_directory(
        this, tr("Select New Backup Directory"), backup_dir_input_->text());
    if (chosen.isEmpty()) {
        return;
    }
    // Choosing is deliberate: the backup set in the folder is adopted, or a
    // new one starts there now, and runs check for it from then on
    // (app/backup_plan/backup_location.h).
    const std::filesystem::path location = qstring_to_path(chosen);
    std::error_code status_error;
    const bool holds_backups =
        std::filesystem::is_regular_file(catalogue_path(location), status_error);
    std::string catalogue_id;
    try {
        catalogue_id = adopt_backup_location(location);
    } catch (const std::exception& error) {
        services_.dialogs->critical(this, tr("Error"),
                                    tr("Cannot use this folder as the backup directory:\n%1\n\n%2")
                                        .arg(chosen, QString::fromUtf8(error.what())));
        return;
    }
    // Stored as the chooser gives it.
    backup_dir_input_->setText(chosen);
    settings_.set_backup_directory(chosen);
    settings_.set_backup_catalogue_id(QString::fromStdString(catalogue_id));
    settings_.sync();
    if (services_.show_backup_location) {
        services_.show_backup_location(chosen);
    }
    services_.dialogs->information(
        this, tr("Backup Directory Changed"),
        holds_backups ? tr("Backup directory has been changed.\n\nThe backups already in this "
                           "folder are used from now on. Your old backups remain in the "
                           "previous location but won't be visible in the application.")
                      : tr("Backup directory has been changed.\n\nA new backup will be "
                           "created. Your old backups remain in the previous location but "
                           "won't be visible in the application."));
}

QWidget* SettingsTab::create_exclusion_section() {
    auto* group = new QGroupBox(tr("Exclusion Patterns"), this);
    auto* layout = new QVBoxLayout(group);
    layout->addWidget(
        new QLabel(tr("Files and folders matching these patterns will NOT be backed up:"), group));
    exclusion_list_ = new QListWidget(group);
    connect(exclusion_list_, &QListWidget::currentRowChanged, this,
            &SettingsTab::update_remove_pattern_button);
    layout->addWidget(exclusion_list_);

    auto* buttons = new QHBoxLayout();
    add_pattern_button_ = new QPushButton(tr("Add Pattern"), group);
    remove_pattern_button_ = new QPushButton(tr("Remove Selected"), group);
    for (QPushButton* button : {add_pattern_button_, remove_pattern_button_}) {
        button->setStyleSheet(QLatin1String(palette::kPlainButton));
    }
    connect(add_pattern_button_, &QPushButton::clicked, this, &SettingsTab::add_exclusion_pattern);
    connect(remove_pattern_button_, &QPushButton::clicked, this,
            &SettingsTab::remove_exclusion_pattern);
    buttons->addWidget(add_pattern_button_);
    buttons->addWidget(remove_pattern_button_);
    buttons->addStretch();
    layout->addLayout(buttons);
    return group;
}

// The built-in patterns fill the rows from 0, so their number is also the row of the first user
// pattern. With five of them, rows 0 to 4 are fixed and row 5 is the first that may be removed.
int SettingsTab::first_user_pattern_row() const {
    return static_cast<int>(kBuiltinExcludePatterns.size());
}

void SettingsTab::load_exclusion_patterns() {
    // The built-in patterns, which every backup applies, then the user's
    // own (the same stored list as the folder page's file types).
    exclusion_list_->clear();
    for (const QString& pattern : builtin_patterns()) {
        auto* item = new QListWidgetItem(pattern, exclusion_list_);
        item->setForeground(QColor(QLatin1String(style::kBuiltinPatternColour)));
        item->setToolTip(tr("Built-in pattern: always applied"));
    }
    exclusion_list_->addItems(settings_.excluded_file_types());
    update_remove_pattern_button();
}

void SettingsTab::update_remove_pattern_button() {
    // With nothing selected the current row is -1, which is below any first user row, so the
    // button is disabled then as well as on a built-in pattern.
    remove_pattern_button_->setEnabled(exclusion_list_->currentRow() >= first_user_pattern_row());
}

// Replaces the whole stored text, one pattern per line, so callers must pass the complete list of
// user patterns and not just the changed one.
void SettingsTab::store_user_patterns(const QStringList& patterns) {
    settings_.set_excluded_file_types_text(patterns.join(QLatin1Char('\n')));
    settings_.sync();
}

void SettingsTab::add_exclusion_pattern() {
    const std::optional<QString> pattern = services_.dialogs->text_input(
        this, tr("Add Exclusion Pattern"),
        tr("Enter file/folder pattern to exclude:\n(e.g., *.tmp, .git, __pycache__)"), QString());
    if (!pattern || pattern->trimmed().isEmpty()) {
        return;
    }
    QStringList patterns = settings_.excluded_file_types();
    patterns.append(pattern->trimmed());
    store_user_patterns(patterns);
    load_exclusion_patterns();
    exclusion_list_->setCurrentRow(exclusion_list_->count() - 1);
}

void SettingsTab::remove_exclusion_pattern() {
    const int row = exclusion_list_->currentRow();
    // The button is disabled in these cases, but this is a public slot that can be called
    // directly. The test covers both a built-in row and the -1 of no selection.
    if (row < first_user_pattern_row()) {
        return;
    }
    QStringList patterns = settings_.excluded_file_types();
    // With five built-in patterns, row 7 gives index 2, the user's third pattern.
    const int index = row - first_user_pattern_row();
    // The list is read afresh from the settings and may be shorter than what is on screen; a row
    // without a stored counterpart is left alone.
    if (index >= patterns.size()) {
        return;
    }
    // Removes by position and not by text, so if the same pattern is stored twice only the
    // selected one goes.
    patterns.removeAt(index);
    store_user_patterns(patterns);
    load_exclusion_patterns();
}

}  // namespace kestrova
