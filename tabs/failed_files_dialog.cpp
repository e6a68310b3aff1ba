/*
 * Turns failed-file records into two texts, a numbered report and a bare list of paths, and shows
 * the report in a dialog. The dialog builds its text once, at construction, and keeps no records.
 * Its copy button only passes the request on as a signal.
 */
#include "tabs/failed_files_dialog.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace kestrova {
namespace {

constexpr int kMinimumWidth = 800;
constexpr int kMinimumHeight = 600;

}  // namespace

// An empty list gives just the heading and the rule of 80 signs.
QString failed_files_report(const std::vector<FailedFile>& failed_files) {
    QString report = QStringLiteral("Failed Files Report\n") + QString(80, QLatin1Char('=')) +
                     QStringLiteral("\n\n");
    int number = 0;
    for (const FailedFile& file : failed_files) {
        // The number is filled in before the path, so a path that itself contains "%1" is inserted
        // unchanged instead of being taken for a placeholder.
        report +=
            QStringLiteral("%1. %2\n").arg(++number).arg(QString::fromStdString(file.file_path));
        report += QStringLiteral("   Error: ") + QString::fromStdString(file.error_message) +
                  QLatin1Char('\n');
        report += QStringLiteral("   Time: ") + QString::fromStdString(file.created_at) +
                  QStringLiteral("\n\n");
    }
    return report;
}

// Leaves out errors and times; an empty list still yields the heading.
QString failed_files_clipboard_text(const std::vector<FailedFile>& failed_files) {
    QString text = QStringLiteral("Failed Files:\n\n");
    for (const FailedFile& file : failed_files) {
        text += QString::fromStdString(file.file_path) + QLatin1Char('\n');
    }
    return text;
}

FailedFilesDialog::FailedFilesDialog(const std::vector<FailedFile>& failed_files, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Failed Files (%1 files)").arg(failed_files.size()));
    setMinimumSize(kMinimumWidth, kMinimumHeight);

    auto* layout = new QVBoxLayout(this);
    // The widgets have the dialog as parent, which deletes them with itself.
    report_view_ = new QTextEdit(this);
    report_view_->setReadOnly(true);
    report_view_->setFont(QFont(QStringLiteral("Courier New"), 9));
    // Set as plain text so that angle brackets in a path or error are not read as markup.
    report_view_->setPlainText(failed_files_report(failed_files));
    layout->addWidget(report_view_);

    auto* buttons = new QHBoxLayout();
    copy_button_ = new QPushButton(QStringLiteral("Copy to Clipboard"), this);
    close_button_ = new QPushButton(QStringLiteral("Close"), this);
    buttons->addWidget(copy_button_);
    buttons->addStretch();
    buttons->addWidget(close_button_);
    layout->addLayout(buttons);

    // Signal to signal: a click leaves the dialog open, while Close ends it as accepted.
    connect(copy_button_, &QPushButton::clicked, this, &FailedFilesDialog::copy_requested);
    connect(close_button_, &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace kestrova
