#pragma once

// A report the user reads and copies (the files a session could not back
// up, the problems a check found, the files a restore could not write): a
// read-only text in a fixed-width font, "Copy to Clipboard" and "Close".

#include <QDialog>
#include <QString>

class QPushButton;
class QTextEdit;

namespace kestrova {

class UserDialogs;

class ReportDialog : public QDialog {
    Q_OBJECT

public:
    ReportDialog(const QString& title, const QString& report, QWidget* parent);

    QTextEdit* report_view() const { return report_view_; }
    QPushButton* copy_button() const { return copy_button_; }
    QPushButton* close_button() const { return close_button_; }

Q_SIGNALS:
    void copy_requested();

private:
    QTextEdit* report_view_ = nullptr;
    QPushButton* copy_button_ = nullptr;
    QPushButton* close_button_ = nullptr;
};

// Puts `text` on the clipboard and says so in a box, "Copied" and `said`.
void copy_to_clipboard(UserDialogs& dialogs, QWidget* parent, const QString& text,
                       const QString& said);

// A report dialog of `title` and `report` through `dialogs`; its copy
// button puts `clipboard_text` on the clipboard.
void show_report(UserDialogs& dialogs, QWidget* parent, const QString& title, const QString& report,
                 const QString& clipboard_text);

}  // namespace kestrova
