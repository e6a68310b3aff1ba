#include "tabs/shutdown_countdown_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "tabs/run_end_texts.h"

namespace kestrova {
namespace {

constexpr int kMinimumWidth = 400;
constexpr const char* kFailedFilesStyle = "color: #b35c00; font-weight: bold;";

}  // namespace

QString countdown_text(int seconds) {
    return ShutdownCountdownDialog::tr("Computer will shutdown in %1 seconds...").arg(seconds);
}

QString countdown_failed_files_text(int failed_files) {
    return ShutdownCountdownDialog::tr(
               "⚠️ %1. The computer shuts down as asked; the Failed column of Recent Backups "
               "counts them.")
        .arg(files_not_backed_up_text(failed_files));
}

ShutdownCountdownDialog::ShutdownCountdownDialog(std::chrono::milliseconds tick, QWidget* parent,
                                                 int failed_files)
    : QDialog(parent) {
    setWindowTitle(tr("Shutting Down"));
    setModal(true);
    setMinimumWidth(kMinimumWidth);

    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(tr("Backup Complete!"), this);
    heading->setFont(QFont(QStringLiteral("Arial"), 14, QFont::Bold));
    layout->addWidget(heading);
    if (failed_files > 0) {
        failed_files_label_ = new QLabel(countdown_failed_files_text(failed_files), this);
        failed_files_label_->setWordWrap(true);
        failed_files_label_->setStyleSheet(QLatin1String(kFailedFilesStyle));
        layout->addWidget(failed_files_label_);
    }
    countdown_label_ = new QLabel(countdown_text(kSeconds), this);
    countdown_label_->setFont(QFont(QStringLiteral("Arial"), 12));
    layout->addWidget(countdown_label_);

    auto* buttons = new QDialogButtonBox(this);
    cancel_button_ = buttons->addButton(tr("Cancel Shutdown"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    timer_.setInterval(tick);
    connect(&timer_, &QTimer::timeout, this, &ShutdownCountdownDialog::tick);
}

// Resets the count before the timer starts, so a repeated call begins at 30 again.
void ShutdownCountdownDialog::start() {
    remaining_ = kSeconds;
    countdown_label_->setText(countdown_text(remaining_));
    timer_.start();
}

// Both accept() and reject() end here, so this one stop covers expiry, the Cancel button and
// Escape.
void ShutdownCountdownDialog::done(int result) {
    timer_.stop();
    QDialog::done(result);
}

void ShutdownCountdownDialog::tick() {
    --remaining_;
    if (remaining_ <= 0) {
        // Accepting stops the timer before the shutdown runs: a message box
        // it may open must not let the countdown tick on.
        accept();
        Q_EMIT countdown_elapsed();
        return;
    }
    countdown_label_->setText(countdown_text(remaining_));
}

}  // namespace kestrova
