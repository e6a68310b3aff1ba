#include "wizard/welcome_page.h"

#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "wizard/wizard_styles.h"
#include "wizard/wizard_texts.h"

namespace kestrova {
namespace {

// Sets the format explicitly, so Qt does not have to guess whether the string is HTML. The parent
// owns the label.
QLabel* rich_label(const QString& html, QWidget* parent) {
    auto* label = new QLabel(html, parent);
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    return label;
}

}  // namespace

WelcomePage::WelcomePage(AddressOpener open_address, platform::Desktop desktop, QWidget* parent)
    : QWizardPage(parent), open_address_(std::move(open_address)) {
    setTitle(tr("Welcome to Kestrova"));
    setSubTitle(tr("Let's set up your intelligent backup solution"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        rich_label(tr("<h2>Protect Your Important Files</h2>"
                      "<p>Kestrova creates intelligent, space-efficient backups of your files.</p>"
                      "<p><b>Key Features:</b></p>"
                      "<ul><li>Automatic daily backups</li>"
                      "<li>Version history for every file</li>"
                      "<li>Easy file recovery</li>"
                      "<li>Minimal storage space required</li></ul>"
                      "<p>This wizard will guide you through the initial setup.</p>"),
                   this));

    security_note_ = rich_label(wizard_text(kWelcomePageTexts[desktop].security_note), this);
    security_note_->setStyleSheet(QLatin1String(wizard_style::kSecurityNote));
    layout->addWidget(security_note_);

    layout->addStretch();
    layout->addWidget(make_terms_group());
}

QWidget* WelcomePage::make_terms_group() {
    auto* group = new QGroupBox(tr("Terms and Conditions"), this);
    auto* layout = new QVBoxLayout(group);

    QLabel* notice =
        rich_label(tr("<p style=\"color: #c0392b;\"><b>⚠️ IMPORTANT LEGAL NOTICE</b></p>"
                      "<p>Kestrova is provided \"AS IS\" without warranty of any kind. We are NOT "
                      "liable for any data loss, corruption, or failure to recover files. You are "
                      "responsible for maintaining multiple backup copies of important data.</p>"),
                   group);
    notice->setStyleSheet(QLatin1String(wizard_style::kLegalNotice));
    layout->addWidget(notice);

    // A QCheckBox cannot wrap its text; a wrapping label beside a bare box
    // can, and clicking the label ticks the box as a check box text would.
    terms_check_ = new QCheckBox(group);
    auto* terms_text =
        new QLabel(tr("I have read and agree to the Terms of Service, Privacy Policy, and EULA. I "
                      "understand that this software is provided without warranty and that I am "
                      "responsible for maintaining multiple backup copies of my important data."),
                   group);
    terms_text->setWordWrap(true);
    terms_check_->setAccessibleName(terms_text->text());
    auto* terms_row = new QHBoxLayout();
    terms_row->addWidget(terms_check_, 0, Qt::AlignTop);
    terms_row->addWidget(terms_text, 1);
    layout->addLayout(terms_row);
    terms_text->installEventFilter(this);
    terms_text_ = terms_text;

    const QString terms_address = product_page_address("terms.html");
    terms_link_label_ =
        rich_label(tr("View full terms at: <a href=\"%1\">%2</a>")
                       .arg(terms_address.toHtmlEscaped(), terms_address.toHtmlEscaped()),
                   group);
    terms_link_label_->setStyleSheet(QLatin1String(wizard_style::kSmallText));
    layout->addWidget(terms_link_label_);

    connect(terms_check_, &QCheckBox::toggled, this, &WelcomePage::completeChanged);
    connect(terms_link_label_, &QLabel::linkActivated, this,
            [this](const QString& address) { open_address_(address); });
    return group;
}

// The type test comes first, which makes the cast to QMouseEvent valid. A left release flips the
// box, so a second click withdraws acceptance, and the event ends here. Everything else goes on to
// the base class.
bool WelcomePage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == terms_text_ && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        terms_check_->toggle();
        return true;
    }
    return QWizardPage::eventFilter(watched, event);
}

bool WelcomePage::isComplete() const {
    // Read from the box each time, so unticking it after coming back to this page blocks Next
    // again.
    return terms_check_->isChecked();
}

}  // namespace kestrova
