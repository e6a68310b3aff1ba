#pragma once

// Carries a worker's six signals to the Backup tab's handlers on the GUI
// thread, in the order they were emitted, in batches. Qt's own queued
// delivery posts one event per signal, and the GUI thread works through
// everything posted in one go: a run that sends lines faster than the tab
// shows them would hold the event loop for as long as the flood lasts. The
// relay posts one wake-up for many signals and hands them over for at most
// a few milliseconds at a time, so input, timers and painting come in
// between. A signal emitted on the GUI thread itself (the cancel request's
// line) reaches the tab at once.

#include <QObject>
#include <QPointer>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class QThread;

namespace kestrova {

class BackupTab;
class BackupWorker;

class WorkerRelay final : public std::enable_shared_from_this<WorkerRelay> {
public:
    // Longest stretch of handler calls between two returns to the event
    // loop.
    static constexpr int kSliceMs = 8;

    // Connects the worker's signals to the tab's handlers through a relay.
    static std::shared_ptr<WorkerRelay> connect(BackupWorker* worker, BackupTab* tab);

    // GUI thread: nothing more reaches the tab, pending signals included.
    void close();

private:
    using Call = std::function<void(BackupTab&)>;

    explicit WorkerRelay(BackupTab* tab);
    void push(Call call);
    void post_drain();
    void drain();

    QPointer<BackupTab> tab_;  // read on the GUI thread only
    QThread* const gui_thread_;
    // Receives the wake-ups on the GUI thread; lives as long as the relay,
    // unlike the tab.
    QObject receiver_;
    std::mutex mutex_;
    std::deque<Call> pending_;
    bool drain_posted_ = false;
    bool closed_ = false;
};

}  // namespace kestrova
