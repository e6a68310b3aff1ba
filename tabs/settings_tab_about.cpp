// The Settings tab's about panel: the running version, the update check and
// the product web site.

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/services/version.h"
#include "tabs/settings_tab.h"
#include "tabs/settings_tab_styles.h"

namespace kestrova {
namespace {

namespace style = settings_tab_style;

constexpr const char* kCheckForUpdates =
    QT_TRANSLATE_NOOP("kestrova::SettingsTab", "Check for Updates");

}  // namespace

QWidget* SettingsTab::create_about_section() {
    // "&&" shows one "&": a single one would mark a shortcut key.
    auto* group = new QGroupBox(tr("About && Updates"), this);
    auto* layout = new QVBoxLayout(group);

    version_label_ = new QLabel(tr("<b>Kestrova Version:</b> %1")
                                    .arg(QString::fromStdString(get_version()).toHtmlEscaped()),
                                group);
    version_label_->setTextFormat(Qt::RichText);
    version_label_->setStyleSheet(QLatin1String(style::kVersionLabel));
    layout->addWidget(version_label_);
    layout->addSpacing(style::kAboutSpacing);

    auto* buttons = new QHBoxLayout();
    check_updates_button_ = new QPushButton(tr(kCheckForUpdates), group);
    check_updates_button_->setMinimumHeight(style::kLargeButtonMinimumHeight);
    check_updates_button_->setStyleSheet(QLatin1String(style::kCheckUpdatesButton));
    connect(check_updates_button_, &QPushButton::clicked, this, &SettingsTab::check_for_updates);
    visit_website_button_ = new QPushButton(tr("Visit Website"), group);
    visit_website_button_->setMinimumHeight(style::kLargeButtonMinimumHeight);
    visit_website_button_->setStyleSheet(QLatin1String(style::kVisitWebsiteButton));
    connect(visit_website_button_, &QPushButton::clicked, this, &SettingsTab::open_website);
    buttons->addWidget(check_updates_button_);
    buttons->addWidget(visit_website_button_);
    buttons->addStretch();
    layout->addLayout(buttons);
    return group;
}

void SettingsTab::check_for_updates() {
    // The request runs in a local event loop: the button says that it is
    // busy and keeps a second click out until the answer has come.
    const auto show_idle = [this] {
        check_updates_button_->setText(tr(kCheckForUpdates));
        check_updates_button_->setEnabled(true);
    };
    check_updates_button_->setText(tr("Checking..."));
    check_updates_button_->setEnabled(false);
    UpdateCheck check = *services_.update_check;
    check.fetch = [fetch = check.fetch, show_idle](const QUrl& address) {
        FetchResult result = fetch(address);
        show_idle();
        return result;
    };
    kestrova::check_for_updates(this, *services_.dialogs, check);
    show_idle();
}

void SettingsTab::open_website() {
    // Opening the site reports nothing.
    services_.open_address(product_page_address(""));
}

}  // namespace kestrova
