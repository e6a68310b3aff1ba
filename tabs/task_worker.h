#pragma once

// TaskWorker: the thread that a long task over the stored copies runs on
// (verifying the backup, rebuilding the catalogue, restoring a folder). The
// task opens its own catalogue connection there and reports through queued
// signals: its progress, lines for the user, and its end. The cancel flag is
// the engine's, looked at by the task where stopping is safe. What the task
// finds it keeps in objects of its owner's, which the owner reads once
// `ended` has arrived.

#include <QString>
#include <QThread>
#include <functional>

#include "engine/cancel_flag.h"
#include "engine/run/task_progress.h"

namespace kestrova {

class TaskWorker final : public QThread {
    Q_OBJECT

public:
    // Runs on the worker's thread; it may throw.
    using Task = std::function<void(TaskWorker& worker)>;

    explicit TaskWorker(Task task, QObject* parent = nullptr);
    // A task still running is asked to stop and waited for.
    ~TaskWorker() override;

    // From the GUI thread.
    void cancel();
    bool cancel_requested() const { return cancel_.requested(); }

    // From the task.
    const CancelFlag& cancel_flag() const { return cancel_; }
    TaskProgressCallback progress_callback();
    void say(const QString& line) { Q_EMIT line_said(line); }

    // After `ended`: what the task threw, as text; empty when it returned.
    const QString& failure() const { return failure_; }

Q_SIGNALS:
    void progress_changed(const kestrova::TaskProgress& progress);
    void line_said(const QString& line);
    // The task has returned or thrown; the thread ends right after.
    void ended();

protected:
    void run() override;

private:
    Task task_;
    CancelFlag cancel_;
    QString failure_;
};

}  // namespace kestrova
