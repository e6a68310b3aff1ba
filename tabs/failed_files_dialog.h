#pragma once

// The list of files a backup session could not copy: the report shown in
// its dialog and the text put on the clipboard.

#include <QDialog>
#include <QString>
#include <vector>

#include "engine/catalogue/database_records.h"

class QPushButton;
class QTextEdit;

namespace kestrova {

// "Failed Files Report", a rule, then each file numbered with its error and
// time, one line each and an empty line after every file.
QString failed_files_report(const std::vector<FailedFile>& failed_files);

// "Failed Files:", an empty line, then one path per line.
QString failed_files_clipboard_text(const std::vector<FailedFile>& failed_files);

// "Failed Files ({n} files)": the report, read-only, with "Copy to
// Clipboard" and "Close" below it.
class FailedFilesDialog final : public QDialog {
    Q_OBJECT

public:
    FailedFilesDialog(const std::vector<FailedFile>& failed_files, QWidget* parent);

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

}  // namespace kestrova
