#include "wizard/backup_location_page.h"

#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>
#include <system_error>

#include "app/backup_plan/backup_location.h"
#include "app/services/user_dialogs.h"
#include "app/settings/path_text.h"
#include "wizard/wizard_fields.h"
#include "wizard/wizard_styles.h"
#include "wizard/wizard_texts.h"

namespace kestrova {
namespace {

QString storage_tips_text(const BackupLocationPageTexts& texts) {
    struct Tip {
        const char* lead;
        const char* text;
    };
    const Tip tips[] = {
        {QT_TRANSLATE_NOOP("WizardTexts", "External Drive:"),
         QT_TRANSLATE_NOOP(
             "WizardTexts",
             "USB hard drive or SSD - provides physical separation from your computer")},
        {QT_TRANSLATE_NOOP("WizardTexts", "Cloud Storage:"), texts.cloud_storage_tip},
        {QT_TRANSLATE_NOOP("WizardTexts", "Network Drive:"),
         QT_TRANSLATE_NOOP("WizardTexts",
                           "NAS or network share - centralized backup for multiple computers")},
        {QT_TRANSLATE_NOOP("WizardTexts", "Check free space:"),
         QT_TRANSLATE_NOOP(
             "WizardTexts",
             "Ensure your backup destination has enough space for your selected folders")},
        {QT_TRANSLATE_NOOP("WizardTexts", "Best practice:"),
         QT_TRANSLATE_NOOP(
             "WizardTexts",
             "Use TWO backup locations (e.g., external drive + cloud) for maximum protection")},
    };
    QString html = QStringLiteral("<ul>");
    for (const Tip& tip : tips) {
        html +=
            QStringLiteral("<li><b>%1</b> %2</li>")
                .arg(wizard_text(tip.lead).toHtmlEscaped(), wizard_text(tip.text).toHtmlEscaped());
    }
    html += QStringLiteral("</ul>");
    return html;
}

}  // namespace

BackupLocationPage::BackupLocationPage(std::shared_ptr<UserDialogs> dialogs,
                                       SystemDriveTest on_system_drive, platform::Desktop desktop,
                                       QWidget* parent)
    : QWizardPage(parent),
      dialogs_(std::move(dialogs)),
      on_system_drive_(std::move(on_system_drive)),
      desktop_(desktop) {
    setTitle(tr("Backup Location"));
    setSubTitle(tr("Choose where to store your backups"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(make_location_group());

    auto* warning = new QLabel(tr("⚠️ Once setup is complete, changing the backup "
                                  "location will require rebuilding your entire "
                                  "backup history."),
                               this);
    warning->setWordWrap(true);
    warning->setStyleSheet(QLatin1String(wizard_style::kLocationWarning));
    layout->addWidget(warning);
    layout->addWidget(make_tips_group());
    layout->addStretch();

    registerField(wizard_field::mandatory(wizard_field::backup_directory), location_edit_);
}

QWidget* BackupLocationPage::make_location_group() {
    auto* group = new QGroupBox(tr("Backup Storage Location"), this);
    auto* layout = new QVBoxLayout(group);
    auto* description =
        new QLabel(wizard_text(kBackupLocationPageTexts[desktop_].description), group);
    description->setWordWrap(true);
    description->setStyleSheet(QLatin1String(wizard_style::kLocationDescription));
    layout->addWidget(description);

    auto* row = new QHBoxLayout();
    location_edit_ = new QLineEdit(group);
    location_edit_->setPlaceholderText(wizard_text(kBackupLocationPageTexts[desktop_].placeholder));
    browse_button_ = new QPushButton(tr("Browse..."), group);
    row->addWidget(location_edit_, 1);
    row->addWidget(browse_button_);
    layout->addLayout(row);
    connect(browse_button_, &QPushButton::clicked, this, &BackupLocationPage::browse);
    return group;
}

QWidget* BackupLocationPage::make_tips_group() {
    auto* group = new QGroupBox(tr("💾 Storage Location Tips"), this);
    group->setStyleSheet(QLatin1String(wizard_style::kStorageTipsGroup));
    auto* layout = new QVBoxLayout(group);
    auto* tips = new QLabel(storage_tips_text(kBackupLocationPageTexts[desktop_]), group);
    tips->setTextFormat(Qt::RichText);
    tips->setWordWrap(true);
    tips->setStyleSheet(QLatin1String(wizard_style::kSmallText));
    layout->addWidget(tips);
    auto* never =
        new QLabel(tr("⚠️ <i>Never backup to the same drive as your source files!</i>"), group);
    never->setTextFormat(Qt::RichText);
    never->setStyleSheet(QLatin1String(wizard_style::kGreyNote));
    layout->addWidget(never);
    return group;
}

void BackupLocationPage::browse() {
    const QString chosen =
        dialogs_->existing_directory(this, tr("Select Backup Directory"), location_edit_->text());
    if (!chosen.isEmpty()) {
        location_edit_->setText(chosen);
    }
}

bool BackupLocationPage::validatePage() {
    QString location = location_edit_->text();
    // Stored relative, the backup root would follow the working folder of
    // every later start (log-on, menu entry), and the backups made so far
    // would seem gone.
    if (QDir::isRelativePath(location)) {
        location = QDir::current().absoluteFilePath(location);
        location_edit_->setText(location);
    }
    const std::filesystem::path path = qstring_to_path(location);

    if (on_system_drive_(path)) {
        // A question, but a warning first: its box carries the warning icon.
        MessageRequest warning;
        warning.kind = MessageKind::warning;
        warning.title = tr("Same Drive Warning");
        warning.text = wizard_text(kBackupLocationPageTexts[desktop_].same_drive_warning);
        warning.buttons = QMessageBox::Yes | QMessageBox::No;
        warning.default_button = QMessageBox::No;
        warning.escape_button = QMessageBox::No;
        if (dialogs_->message(this, warning) != QMessageBox::Yes) {
            return false;
        }
    }

    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (!error && !std::filesystem::is_directory(path, error)) {
        error = std::make_error_code(std::errc::not_a_directory);
    }
    if (error) {
        dialogs_->critical(this, tr("Error"),
                           tr("Cannot create backup directory:\n%1: %2")
                               .arg(QString::fromStdString(error.message()), location));
        return false;
    }
    // Choosing is deliberate: the backup set in the folder is adopted, or a
    // new one starts there now (app/backup_plan/backup_location.h).
    try {
        catalogue_id_ = QString::fromStdString(adopt_backup_location(path));
    } catch (const std::exception& failure) {
        dialogs_->critical(this, tr("Error"),
                           tr("Cannot use this folder as the backup directory:\n%1\n\n%2")
                               .arg(location, QString::fromUtf8(failure.what())));
        return false;
    }
    return true;
}

}  // namespace kestrova
