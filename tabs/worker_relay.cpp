#include "tabs/worker_relay.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <QThread>

#include "tabs/backup_tab.h"
#include "tabs/backup_worker.h"

namespace kestrova {

// `receiver_` belongs to the thread that constructs the relay, so connect() must be called on the
// GUI thread for the wake-ups to arrive there.
WorkerRelay::WorkerRelay(BackupTab* tab) : tab_(tab), gui_thread_(tab->thread()) {}

std::shared_ptr<WorkerRelay> WorkerRelay::connect(BackupWorker* worker, BackupTab* tab) {
    std::shared_ptr<WorkerRelay> relay(new WorkerRelay(tab));
    // Direct: the lambdas run on the emitting thread and only queue. They
    // hold the relay, so it lives as long as the worker's connections.
    const auto direct = Qt::DirectConnection;
    QObject::connect(
        worker, &BackupWorker::progress, worker,
        [relay](const QString& line) {
            relay->push([line](BackupTab& t) { t.on_backup_progress(line); });
        },
        direct);
    QObject::connect(
        worker, &BackupWorker::progress_percent, worker,
        [relay](int percent, const QString& status) {
            relay->push(
                [percent, status](BackupTab& t) { t.on_backup_progress_percent(percent, status); });
        },
        direct);
    QObject::connect(
        worker, &BackupWorker::overall_progress, worker,
        [relay](int current, int total, const QString& name) {
            relay->push([current, total, name](BackupTab& t) {
                t.on_overall_progress(current, total, name);
            });
        },
        direct);
    QObject::connect(
        worker, &BackupWorker::file_progress, worker,
        [relay](const QString& path, int percent) {
            relay->push([path, percent](BackupTab& t) { t.on_file_progress(path, percent); });
        },
        direct);
    QObject::connect(
        worker, &BackupWorker::bytes_progress, worker,
        [relay](qint64 copied, qint64 total) {
            relay->push([copied, total](BackupTab& t) { t.on_bytes_progress(copied, total); });
        },
        direct);
    QObject::connect(
        worker, &BackupWorker::finished, worker,
        [relay, worker](bool success, const QString& message, int failed_files) {
            // On the worker's thread, which has counted everything by now.
            const RunTotals totals = worker->totals();
            relay->push([success, message, failed_files, totals](BackupTab& t) {
                t.on_backup_finished(success, message, failed_files, totals);
            });
        },
        direct);
    return relay;
}

// drain() checks the flag before it takes each call, so a call already taken still completes.
void WorkerRelay::close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    pending_.clear();
}

void WorkerRelay::push(Call call) {
    if (QThread::currentThread() == gui_thread_) {
        {
            // The lock ends before the call: a handler that led back to push() or close() would
            // otherwise deadlock on this non-recursive mutex.
            std::lock_guard lock(mutex_);
            if (closed_) {
                return;
            }
        }
        if (tab_ != nullptr) {
            call(*tab_);
        }
        return;
    }
    std::lock_guard lock(mutex_);
    if (closed_) {
        return;
    }
    pending_.push_back(std::move(call));
    if (!drain_posted_) {
        drain_posted_ = true;
        post_drain();
    }
}

// Called with the mutex held, which works because it only posts. The captured shared pointer keeps
// the relay alive until the wake-up has run.
void WorkerRelay::post_drain() {
    QMetaObject::invokeMethod(
        &receiver_, [relay = shared_from_this()] { relay->drain(); }, Qt::QueuedConnection);
}

void WorkerRelay::drain() {
    QElapsedTimer slice;
    slice.start();
    while (true) {
        Call call;
        {
            std::lock_guard lock(mutex_);
            if (closed_ || pending_.empty() || tab_ == nullptr) {
                // Cleared under the same lock that saw the queue empty, so the next push() posts a
                // new wake-up and no call is stranded.
                drain_posted_ = false;
                return;
            }
            // Tested between calls only, so one slow handler can overrun the slice.
            // `drain_posted_` stays true here, as a wake-up is again on its way.
            if (slice.elapsed() >= kSliceMs) {
                // The rest after the event loop has had its turn.
                post_drain();
                return;
            }
            call = std::move(pending_.front());
            pending_.pop_front();
        }
        // A handler may open a message box and its own event loop, which
        // may drain further: each call is taken off the queue first.
        call(*tab_);
    }
}

}  // namespace kestrova
