#include "tabs/report_dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include "app/services/user_dialogs.h"

namespace kestrova {
namespace {

constexpr int kMinimumWidth = 800;
constexpr int kMinimumHeight = 600;
constexpr int kReportFontSize = 9;

}  // namespace

ReportDialog::ReportDialog(const QString& title, const QString& report, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(title);
    setMinimumSize(kMinimumWidth, kMinimumHeight);

    auto* layout = new QVBoxLayout(this);
    report_view_ = new QTextEdit(this);
    report_view_->setReadOnly(true);
    report_view_->setFont(QFont(QStringLiteral("Courier New"), kReportFontSize));
    report_view_->setPlainText(report);
    layout->addWidget(report_view_);

    auto* buttons = new QHBoxLayout();
    copy_button_ = new QPushButton(tr("Copy to Clipboard"), this);
    close_button_ = new QPushButton(tr("Close"), this);
    buttons->addWidget(copy_button_);
    buttons->addStretch();
    buttons->addWidget(close_button_);
    layout->addLayout(buttons);

    connect(copy_button_, &QPushButton::clicked, this, &ReportDialog::copy_requested);
    connect(close_button_, &QPushButton::clicked, this, &QDialog::accept);
}

void copy_to_clipboard(UserDialogs& dialogs, QWidget* parent, const QString& text,
                       const QString& said) {
    QApplication::clipboard()->setText(text);
    dialogs.information(parent, ReportDialog::tr("Copied"), said);
}

void show_report(UserDialogs& dialogs, QWidget* parent, const QString& title, const QString& report,
                 const QString& clipboard_text) {
    ReportDialog dialog(title, report, parent);
    QObject::connect(&dialog, &ReportDialog::copy_requested, &dialog, [&] {
        copy_to_clipboard(dialogs, &dialog, clipboard_text,
                          ReportDialog::tr("The list was copied to the clipboard."));
    });
    dialogs.run_modal(dialog);
}

}  // namespace kestrova
