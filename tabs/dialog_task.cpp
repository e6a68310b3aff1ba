#include "tabs/dialog_task.h"

#include <QPointer>
#include <QWidget>

#include "tabs/task_progress_dialog.h"

namespace kestrova {
namespace {

class DialogTaskRun final : public QObject {
public:
    DialogTaskRun(QWidget* window, const QString& title, const QString& activity,
                  const QString& verb, TaskWorker::Task task,
                  std::function<void(const QString&)> on_end)
        : QObject(window),
          dialog_(new TaskProgressDialog(title, activity, verb, window)),
          worker_(new TaskWorker(std::move(task))),
          on_end_(std::move(on_end)) {
        connect(worker_, &TaskWorker::progress_changed, dialog_,
                &TaskProgressDialog::show_progress);
        connect(dialog_, &TaskProgressDialog::cancel_requested, worker_, &TaskWorker::cancel);
        connect(
            worker_, &TaskWorker::ended, this, [this] { end(); }, Qt::QueuedConnection);
        dialog_->open();
        worker_->start();
    }

    ~DialogTaskRun() override {
        delete worker_;
        delete dialog_;
    }
    DialogTaskRun(const DialogTaskRun&) = delete;
    DialogTaskRun& operator=(const DialogTaskRun&) = delete;

private:
    void end() {
        worker_->wait();
        if (dialog_ != nullptr) {
            dialog_->finish();
        }
        // The handler may show boxes with event loops of their own: the run
        // goes only afterwards.
        on_end_(worker_->failure());
        deleteLater();
    }

    QPointer<TaskProgressDialog> dialog_;
    TaskWorker* worker_;
    std::function<void(const QString&)> on_end_;
};

}  // namespace

QObject* run_with_progress_dialog(QWidget* window, const QString& title, const QString& activity,
                                  const QString& verb, TaskWorker::Task task,
                                  std::function<void(const QString& failure)> on_end) {
    return new DialogTaskRun(window, title, activity, verb, std::move(task), std::move(on_end));
}

}  // namespace kestrova
