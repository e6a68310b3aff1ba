#pragma once

// CompletionPage: what happens after Finish.

#include <QWizardPage>

namespace kestrova {

class CompletionPage : public QWizardPage {
    Q_OBJECT

public:
    explicit CompletionPage(QWidget* parent = nullptr);
};

}  // namespace kestrova
