#include "tabs/folder_restore_dialog.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/services/user_dialogs.h"
#include "app/settings/path_text.h"
#include "platform/standard_folders.h"

namespace kestrova {
namespace {

constexpr int kMinimumWidth = 560;

QLabel* path_label(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

}  // namespace

FolderRestoreDialog::FolderRestoreDialog(const QString& folder,
                                         std::vector<FolderRestoreSource> sources,
                                         const QDateTime& now, std::shared_ptr<UserDialogs> dialogs,
                                         QWidget* parent)
    : QDialog(parent), sources_(std::move(sources)), dialogs_(std::move(dialogs)) {
    setWindowTitle(tr("Restore Folder"));
    setMinimumWidth(kMinimumWidth);
    auto* layout = new QVBoxLayout(this);

    auto* intro =
        path_label(tr("Restore every file of %1 as it was at the moment below. Files are "
                      "only written, never deleted; files already there are replaced only "
                      "if you say so.")
                       .arg(folder),
                   this);
    layout->addWidget(intro);

    auto* form = new QFormLayout();
    moment_edit_ = new QDateTimeEdit(now, this);
    moment_edit_->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    moment_edit_->setCalendarPopup(true);
    form->addRow(tr("As it was at:"), moment_edit_);
    source_box_ = new QComboBox(this);
    for (const FolderRestoreSource& source : sources_) {
        source_box_->addItem(source.source);
    }
    form->addRow(tr("From the backups of:"), source_box_);
    // One source folder needs no choice.
    form->setRowVisible(source_box_, sources_.size() > 1);
    layout->addLayout(form);

    auto* target_group = new QGroupBox(tr("Restore To"), this);
    auto* target_layout = new QVBoxLayout(target_group);
    original_button_ = new QRadioButton(tr("The original location"), target_group);
    original_label_ = path_label(QString(), target_group);
    other_folder_button_ = new QRadioButton(tr("Another folder:"), target_group);
    auto* other_row = new QHBoxLayout();
    other_folder_label_ = path_label(tr("(none chosen)"), target_group);
    choose_button_ = new QPushButton(tr("Choose..."), target_group);
    other_row->addWidget(other_folder_label_, 1);
    other_row->addWidget(choose_button_);
    target_layout->addWidget(original_button_);
    target_layout->addWidget(original_label_);
    target_layout->addWidget(other_folder_button_);
    target_layout->addLayout(other_row);
    layout->addWidget(target_group);
    original_button_->setChecked(true);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    restore_button_ = buttons->addButton(tr("Restore"), QDialogButtonBox::AcceptRole);
    restore_button_->setDefault(true);
    layout->addWidget(buttons);

    show_original_location();
    connect(source_box_, &QComboBox::currentIndexChanged, this,
            &FolderRestoreDialog::show_original_location);
    connect(choose_button_, &QPushButton::clicked, this, &FolderRestoreDialog::choose_folder);
    connect(other_folder_button_, &QRadioButton::toggled, this,
            &FolderRestoreDialog::update_restore_button);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

FolderRestoreChoice FolderRestoreDialog::choice() const {
    FolderRestoreChoice choice;
    choice.source_index = static_cast<std::size_t>(std::max(0, source_box_->currentIndex()));
    const QDateTime shown = moment_edit_->dateTime();
    choice.moment = LocalMoment{shown.date().year(), shown.date().month(),  shown.date().day(),
                                shown.time().hour(), shown.time().minute(), shown.time().second()};
    if (other_folder_button_->isChecked()) {
        choice.target = chosen_folder_;
    }
    return choice;
}

void FolderRestoreDialog::choose_folder() {
    const QString folder =
        dialogs_->existing_directory(this, tr("Select Folder to Restore Into"),
                                     chosen_folder_ ? path_to_qstring(*chosen_folder_)
                                                    : path_to_qstring(platform::home_folder()));
    if (folder.isEmpty()) {
        return;
    }
    chosen_folder_ = qstring_to_path(folder);
    other_folder_label_->setText(folder);
    other_folder_button_->setChecked(true);
    update_restore_button();
}

void FolderRestoreDialog::show_original_location() {
    const int index = source_box_->currentIndex();
    if (index >= 0 && static_cast<std::size_t>(index) < sources_.size()) {
        original_label_->setText(sources_[static_cast<std::size_t>(index)].original_location);
    }
}

void FolderRestoreDialog::update_restore_button() {
    restore_button_->setEnabled(!other_folder_button_->isChecked() || chosen_folder_.has_value());
}

}  // namespace kestrova
