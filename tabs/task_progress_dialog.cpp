#include "tabs/task_progress_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrova {
namespace {

constexpr int kMinimumWidth = 520;
constexpr int kBarRange = 1000;

}  // namespace

TaskProgressDialog::TaskProgressDialog(const QString& title, const QString& activity, QString verb,
                                       QWidget* parent)
    : QDialog(parent), verb_(std::move(verb)) {
    setWindowTitle(title);
    setMinimumWidth(kMinimumWidth);
    setWindowModality(Qt::WindowModal);

    auto* layout = new QVBoxLayout(this);
    activity_label_ = new QLabel(activity, this);
    activity_label_->setWordWrap(true);
    activity_label_->setTextFormat(Qt::PlainText);
    layout->addWidget(activity_label_);

    bar_ = new QProgressBar(this);
    bar_->setRange(0, kBarRange);
    bar_->setValue(0);
    bar_->setTextVisible(true);
    bar_->setFormat(QStringLiteral("%p%"));
    layout->addWidget(bar_);

    detail_label_ = new QLabel(tr("Starting..."), this);
    layout->addWidget(detail_label_);

    auto* buttons = new QHBoxLayout();
    cancel_button_ = new QPushButton(tr("Cancel"), this);
    buttons->addStretch();
    buttons->addWidget(cancel_button_);
    layout->addLayout(buttons);
    connect(cancel_button_, &QPushButton::clicked, this, &TaskProgressDialog::reject);
}

void TaskProgressDialog::show_progress(const TaskProgress& progress) {
    bar_->setValue(bytes_per_mille(progress));
    if (cancel_button_->isEnabled()) {
        detail_label_->setText(task_progress_text(progress, verb_, clock_.seconds()));
    }
}

void TaskProgressDialog::reject() {
    if (!cancel_button_->isEnabled()) {
        return;
    }
    // Said at once: the task stops at its next safe point.
    cancel_button_->setEnabled(false);
    detail_label_->setText(tr("Cancelling..."));
    Q_EMIT cancel_requested();
}

void TaskProgressDialog::finish() {
    done(QDialog::Accepted);
}

}  // namespace kestrova
