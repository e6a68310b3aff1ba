#include "wizard/schedule_page.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "wizard/wizard_fields.h"
#include "wizard/wizard_styles.h"
#include "wizard/wizard_texts.h"

namespace kestrova {
namespace {

constexpr int kSectionSpacing = 20;
constexpr int kTipSpacing = 10;
constexpr int kDefaultHour = 2;

}  // namespace

SchedulePage::SchedulePage(platform::Desktop desktop, QWidget* parent) : QWizardPage(parent) {
    setTitle(tr("Backup Schedule"));
    setSubTitle(tr("Configure when backups should run automatically"));

    auto* layout = new QVBoxLayout(this);
    auto_start_check_ = new QCheckBox(wizard_text(kSchedulePageTexts[desktop].auto_start), this);
    auto_start_check_->setChecked(true);
    layout->addWidget(auto_start_check_);
    layout->addSpacing(kSectionSpacing);

    auto* group = new QGroupBox(tr("Scheduled Backups"), this);
    auto* group_layout = new QVBoxLayout(group);
    scheduled_check_ = new QCheckBox(tr("Enable automatic daily backups"), group);
    scheduled_check_->setChecked(true);
    group_layout->addWidget(scheduled_check_);
    auto* form = new QFormLayout();
    time_edit_ = new QTimeEdit(QTime(kDefaultHour, 0), group);
    time_edit_->setDisplayFormat(QStringLiteral("hh:mm AP"));
    form->addRow(tr("Backup time:"), time_edit_);
    group_layout->addLayout(form);
    layout->addWidget(group);
    connect(scheduled_check_, &QCheckBox::toggled, time_edit_, &QTimeEdit::setEnabled);

    layout->addSpacing(kSectionSpacing);
    backup_on_shutdown_check_ = new QCheckBox(tr("Ask to run backup when closing Kestrova"), this);
    layout->addWidget(backup_on_shutdown_check_);

    layout->addSpacing(kTipSpacing);
    auto* tip = new QLabel(tr("💡 Tip: Daily automatic backups ensure your files are "
                              "always protected. Kestrova runs in the background and "
                              "uses minimal resources."),
                           this);
    tip->setWordWrap(true);
    tip->setStyleSheet(QLatin1String(wizard_style::kScheduleTip));
    layout->addWidget(tip);
    layout->addStretch();

    registerField(wizard_field::auto_start, auto_start_check_);
    registerField(wizard_field::scheduled_enabled, scheduled_check_);
    registerField(wizard_field::backup_on_shutdown, backup_on_shutdown_check_);
}

// Gives the time even while the editor is disabled.
QTime SchedulePage::get_schedule_time() const {
    return time_edit_->time();
}

}  // namespace kestrova
