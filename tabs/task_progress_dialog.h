#pragma once

// The progress of a task that the window waits for (rebuilding the
// catalogue, restoring a folder): what is done, a bar of the bytes, the
// files, bytes and time left below it, and Cancel. Opened with open(), so
// the event loop goes on and the task's signals arrive; closing it (Escape,
// the title bar) asks the task to stop like Cancel, and the dialog stays
// until its owner closes it at the task's end.

#include <QDialog>
#include <QString>

#include "engine/run/task_progress.h"
#include "tabs/task_progress_text.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace kestrova {

class TaskProgressDialog final : public QDialog {
    Q_OBJECT

public:
    // `verb` names what happens to the bytes ("read", "restored").
    TaskProgressDialog(const QString& title, const QString& activity, QString verb,
                       QWidget* parent);

    void show_progress(const TaskProgress& progress);
    // The task's end: the dialog closes.
    void finish();

    QLabel* activity_label() const { return activity_label_; }
    QProgressBar* bar() const { return bar_; }
    QLabel* detail_label() const { return detail_label_; }
    QPushButton* cancel_button() const { return cancel_button_; }

Q_SIGNALS:
    void cancel_requested();

public Q_SLOTS:
    void reject() override;

private:
    QString verb_;
    TaskClock clock_;
    QLabel* activity_label_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QLabel* detail_label_ = nullptr;
    QPushButton* cancel_button_ = nullptr;
};

}  // namespace kestrova
