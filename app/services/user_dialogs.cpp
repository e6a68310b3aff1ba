#include "app/services/user_dialogs.h"

#include <QAbstractButton>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>

namespace kestrova {
namespace {

QMessageBox::Icon icon_for(MessageKind kind) {
    switch (kind) {
        case MessageKind::information:
            return QMessageBox::Information;
        case MessageKind::warning:
            return QMessageBox::Warning;
        case MessageKind::critical:
            return QMessageBox::Critical;
        case MessageKind::question:
            return QMessageBox::Question;
        case MessageKind::about:
            return QMessageBox::NoIcon;
    }
    return QMessageBox::NoIcon;
}

MessageRequest ok_box(MessageKind kind, const QString& title, const QString& text) {
    MessageRequest request;
    request.kind = kind;
    request.title = title;
    request.text = text;
    request.buttons = QMessageBox::Ok;
    request.default_button = QMessageBox::Ok;
    return request;
}

}  // namespace

void UserDialogs::information(QWidget* parent, const QString& title, const QString& text) {
    message(parent, ok_box(MessageKind::information, title, text));
}

void UserDialogs::warning(QWidget* parent, const QString& title, const QString& text) {
    message(parent, ok_box(MessageKind::warning, title, text));
}

void UserDialogs::critical(QWidget* parent, const QString& title, const QString& text) {
    message(parent, ok_box(MessageKind::critical, title, text));
}

QMessageBox::StandardButton UserDialogs::question(QWidget* parent, const QString& title,
                                                  const QString& text,
                                                  QMessageBox::StandardButtons buttons,
                                                  QMessageBox::StandardButton default_button,
                                                  QMessageBox::StandardButton escape_button) {
    MessageRequest request;
    request.kind = MessageKind::question;
    request.title = title;
    request.text = text;
    request.buttons = buttons;
    request.default_button = default_button;
    request.escape_button = escape_button;
    return message(parent, request);
}

QMessageBox::StandardButton QtUserDialogs::message(QWidget* parent, const MessageRequest& request) {
    QMessageBox box(icon_for(request.kind), request.title, request.text, request.buttons, parent);
    box.setTextFormat(request.text_format);
    if (request.kind == MessageKind::about) {
        // Like QMessageBox::about: the application's icon stands for the kind.
        const QIcon icon = parent != nullptr ? parent->windowIcon() : QIcon();
        if (!icon.isNull()) {
            box.setIconPixmap(icon.pixmap(64, 64));
        }
    }
    if (request.default_button != QMessageBox::NoButton) {
        box.setDefaultButton(request.default_button);
    }
    if (request.escape_button != QMessageBox::NoButton) {
        box.setEscapeButton(request.escape_button);
    }
    box.exec();
    // Closing the box without a button counts as its escape answer.
    QAbstractButton* clicked = box.clickedButton();
    if (clicked == nullptr) {
        return request.escape_button;
    }
    return box.standardButton(clicked);
}

QString QtUserDialogs::existing_directory(QWidget* parent, const QString& caption,
                                          const QString& directory) {
    return QFileDialog::getExistingDirectory(parent, caption, directory);
}

QString QtUserDialogs::open_file_name(QWidget* parent, const QString& caption,
                                      const QString& directory, const QString& filter) {
    return QFileDialog::getOpenFileName(parent, caption, directory, filter);
}

QString QtUserDialogs::save_file_name(QWidget* parent, const QString& caption,
                                      const QString& directory, const QString& filter) {
    return QFileDialog::getSaveFileName(parent, caption, directory, filter);
}

std::optional<QString> QtUserDialogs::text_input(QWidget* parent, const QString& title,
                                                 const QString& label, const QString& text) {
    bool ok = false;
    const QString answer =
        QInputDialog::getText(parent, title, label, QLineEdit::Normal, text, &ok);
    if (!ok) {
        return std::nullopt;
    }
    return answer;
}

int QtUserDialogs::run_modal(QDialog& dialog) {
    return dialog.exec();
}

}  // namespace kestrova
