#include "wizard/completion_page.h"

#include <QLabel>
#include <QVBoxLayout>

namespace kestrova {

CompletionPage::CompletionPage(QWidget* parent) : QWizardPage(parent) {
    setTitle(tr("Setup Complete!"));
    setSubTitle(tr("Kestrova is ready to protect your files"));

    auto* layout = new QVBoxLayout(this);
    auto* text =
        new QLabel(tr("<h2>✓ All Set!</h2>"
                      "<p>Kestrova has been configured successfully.</p>"
                      "<p><b>What happens next?</b></p>"
                      "<ul><li>Your first backup will run when you click Finish</li>"
                      "<li>Scheduled backups will run automatically</li>"
                      "<li>You can restore files anytime from the Recovery tab</li>"
                      "<li>Kestrova will run in the background (system tray)</li></ul>"
                      "<p><b>Remember:</b> Your backup settings can be changed later in the "
                      "Settings tab, but changing directories is NOT recommended.</p>"),
                   this);
    text->setTextFormat(Qt::RichText);
    text->setWordWrap(true);
    layout->addWidget(text);
    layout->addStretch();
}

}  // namespace kestrova
