// The Settings tab's retention: "Remove versions older than [N] days",
// stored as `keep_versions_days` by "Save Settings" (0, the box cleared,
// keeps every version). The backup run removes what the age allows.

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include "tabs/settings_tab.h"
#include "tabs/settings_tab_styles.h"

namespace kestrova {
namespace {

// What the box offers when no age is stored yet.
constexpr int kSuggestedDays = 90;
constexpr int kMostDays = 3650;

}  // namespace

QWidget* SettingsTab::create_retention_section() {
    auto* group = new QGroupBox(tr("Old Versions"), this);
    auto* layout = new QVBoxLayout(group);

    auto* row = new QHBoxLayout();
    remove_old_versions_ = new QCheckBox(tr("Remove versions older than"), group);
    keep_versions_days_ = new QSpinBox(group);
    keep_versions_days_->setRange(1, kMostDays);
    keep_versions_days_->setSuffix(tr(" days"));
    row->addWidget(remove_old_versions_);
    row->addWidget(keep_versions_days_);
    row->addStretch();
    layout->addLayout(row);
    connect(remove_old_versions_, &QCheckBox::toggled, keep_versions_days_, &QWidget::setEnabled);

    auto* hint =
        new QLabel(tr("The newest version of every file is always kept, and the last version "
                      "of a deleted file until it has been deleted for that many days."),
                   group);
    hint->setWordWrap(true);
    hint->setStyleSheet(QLatin1String(settings_tab_style::kHint));
    layout->addWidget(hint);
    return group;
}

void SettingsTab::load_retention() {
    const int days = settings_.keep_versions_days();
    remove_old_versions_->setChecked(days > 0);
    keep_versions_days_->setValue(days > 0 ? days : kSuggestedDays);
    keep_versions_days_->setEnabled(days > 0);
}

void SettingsTab::save_retention() {
    settings_.set_keep_versions_days(
        remove_old_versions_->isChecked() ? keep_versions_days_->value() : 0);
}

}  // namespace kestrova
