#pragma once

// WelcomePage, the wizard's first page: what the program does, a note on
// the first start, and the terms, which the user must accept before going
// on.

#include <QWizardPage>

#include "app/services/product_site.h"
#include "platform/desktop.h"

class QCheckBox;
class QLabel;

namespace kestrova {

class WelcomePage : public QWizardPage {
    Q_OBJECT

public:
    // The note on the first start speaks of `desktop`.
    WelcomePage(AddressOpener open_address, platform::Desktop desktop, QWidget* parent = nullptr);

    // Complete only while the terms are accepted.
    bool isComplete() const override;
    // Also when Next is asked for some other way than by its button.
    bool validatePage() override { return isComplete(); }

    QCheckBox* terms_check() const { return terms_check_; }
    QLabel* terms_link_label() const { return terms_link_label_; }
    // The terms' text beside the box; a click on it ticks the box.
    QLabel* terms_text_label() const { return terms_text_; }
    QLabel* security_note_label() const { return security_note_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* make_terms_group();

    AddressOpener open_address_;
    QCheckBox* terms_check_ = nullptr;
    QLabel* terms_link_label_ = nullptr;
    QLabel* terms_text_ = nullptr;
    QLabel* security_note_ = nullptr;
};

}  // namespace kestrova
