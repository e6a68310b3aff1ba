#include "tabs/task_worker.h"

#include <exception>

namespace kestrova {

TaskWorker::TaskWorker(Task task, QObject* parent) : QThread(parent), task_(std::move(task)) {}

TaskWorker::~TaskWorker() {
    cancel();
    wait();
}

void TaskWorker::cancel() {
    cancel_.request();
}

TaskProgressCallback TaskWorker::progress_callback() {
    return [this](const TaskProgress& progress) { Q_EMIT progress_changed(progress); };
}

void TaskWorker::run() {
    try {
        task_(*this);
    } catch (const std::exception& error) {
        failure_ = QString::fromUtf8(error.what());
    } catch (...) {
        failure_ = tr("unknown error");
    }
    Q_EMIT ended();
}

}  // namespace kestrova
