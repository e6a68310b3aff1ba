#pragma once

// Every question, message box, file or folder chooser, input dialog and
// custom modal dialog of the program goes through this interface. The
// production implementation shows the real Qt dialogs; tests use a scripted
// implementation that records each request and answers it, so no test ever
// blocks on a modal dialog.

#include <QMessageBox>
#include <QString>
#include <optional>

class QDialog;
class QWidget;

namespace kestrova {

enum class MessageKind { information, warning, critical, question, about };

struct MessageRequest {
    MessageKind kind = MessageKind::information;
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton default_button = QMessageBox::NoButton;
    // The answer when the user presses Escape or closes the box;
    // NoButton leaves Qt's own choice.
    QMessageBox::StandardButton escape_button = QMessageBox::NoButton;
    Qt::TextFormat text_format = Qt::AutoText;
};

class UserDialogs {
public:
    virtual ~UserDialogs() = default;

    // Shows a message box and returns the button the user chose.
    virtual QMessageBox::StandardButton message(QWidget* parent, const MessageRequest& request) = 0;

    // A folder chooser; an empty text when the user cancels.
    virtual QString existing_directory(QWidget* parent, const QString& caption,
                                       const QString& directory) = 0;

    // File choosers; an empty text when the user cancels.
    virtual QString open_file_name(QWidget* parent, const QString& caption,
                                   const QString& directory, const QString& filter) = 0;
    virtual QString save_file_name(QWidget* parent, const QString& caption,
                                   const QString& directory, const QString& filter) = 0;

    // A one-line text input; nothing when the user cancels.
    virtual std::optional<QString> text_input(QWidget* parent, const QString& title,
                                              const QString& label, const QString& text) = 0;

    // Runs a custom modal dialog and returns its result code
    // (QDialog::Accepted or QDialog::Rejected, or the dialog's own code).
    virtual int run_modal(QDialog& dialog) = 0;

    // Shorthands for the four kinds of message box with one OK button, and
    // for a question.
    void information(QWidget* parent, const QString& title, const QString& text);
    void warning(QWidget* parent, const QString& title, const QString& text);
    void critical(QWidget* parent, const QString& title, const QString& text);
    QMessageBox::StandardButton question(
        QWidget* parent, const QString& title, const QString& text,
        QMessageBox::StandardButtons buttons, QMessageBox::StandardButton default_button,
        QMessageBox::StandardButton escape_button = QMessageBox::NoButton);
};

// The real dialogs: QMessageBox, QFileDialog, QInputDialog and QDialog::exec.
class QtUserDialogs final : public UserDialogs {
public:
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
};

}  // namespace kestrova
