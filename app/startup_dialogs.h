#pragma once

// The dialogs of start-up. The splash screen stays on top of every window,
// so a box shown while the main window is built (a catalogue that cannot be
// read, say) would open beneath it, out of reach, and the program would look
// hung at "Starting...". These dialogs close the splash before any box or
// dialog opens; once start-up is over they only pass requests on.

#include <QPointer>
#include <QSplashScreen>
#include <memory>

#include "app/services/user_dialogs.h"

namespace kestrova {

class SplashClosingDialogs final : public UserDialogs {
public:
    SplashClosingDialogs(std::shared_ptr<UserDialogs> dialogs, QSplashScreen* splash);

    QMessageBox::StandardButton message(QWidget* parent, const MessageRequest& request) override;
    QString existing_directory(QWidget* parent, const QString& caption,
                               const QString& directory) override;
    QString open_file_name(QWidget* parent, const QString& caption, const QString& directory,
                           const QString& filter) override;
    QString save_file_name(QWidget* parent, const QString& caption, const QString& directory,
                           const QString& filter) override;
    std::optional<QString> text_input(QWidget* parent, const QString& title, const QString& label,
                                      const QString& text) override;
    int run_modal(QDialog& dialog) override;

private:
    void close_splash();

    std::shared_ptr<UserDialogs> dialogs_;
    QPointer<QSplashScreen> splash_;
};

}  // namespace kestrova
