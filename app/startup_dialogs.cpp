#include "app/startup_dialogs.h"

namespace kestrova {

SplashClosingDialogs::SplashClosingDialogs(std::shared_ptr<UserDialogs> dialogs,
                                           QSplashScreen* splash)
    : dialogs_(std::move(dialogs)), splash_(splash) {}

void SplashClosingDialogs::close_splash() {
    if (splash_ != nullptr && splash_->isVisible()) {
        splash_->close();
    }
}

QMessageBox::StandardButton SplashClosingDialogs::message(QWidget* parent,
                                                          const MessageRequest& request) {
    close_splash();
    return dialogs_->message(parent, request);
}

QString SplashClosingDialogs::existing_directory(QWidget* parent, const QString& caption,
                                                 const QString& directory) {
    close_splash();
    return dialogs_->existing_directory(parent, caption, directory);
}

QString SplashClosingDialogs::open_file_name(QWidget* parent, const QString& caption,
                                             const QString& directory, const QString& filter) {
    close_splash();
    return dialogs_->open_file_name(parent, caption, directory, filter);
}

QString SplashClosingDialogs::save_file_name(QWidget* parent, const QString& caption,
                                             const QString& directory, const QString& filter) {
    close_splash();
    return dialogs_->save_file_name(parent, caption, directory, filter);
}

std::optional<QString> SplashClosingDialogs::text_input(QWidget* parent, const QString& title,
                                                        const QString& label, const QString& text) {
    close_splash();
    return dialogs_->text_input(parent, title, label, text);
}

int SplashClosingDialogs::run_modal(QDialog& dialog) {
    close_splash();
    return dialogs_->run_modal(dialog);
}

}  // namespace kestrova
