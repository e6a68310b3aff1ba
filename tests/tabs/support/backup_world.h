#pragma once

// Real folders and settings for Backup tab tests: source folders with a few
// files, a backup root, the settings that point at them, and a gate that
// holds a copy open until the test lets it go.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QThread>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "engine/run/backup_run_options.h"
#include "tabs/backup_tab.h"
#include "tests/support/gate.h"

namespace kestrova::test {

// Holds every copy that reaches it until opened.
using CopyGate = Gate;

// The size of "held.bin", a file whose copy waits at the gate of
// `gated_run_options(gate, kHeldFileSize)`.
inline constexpr std::uint64_t kHeldFileSize = 4321;
// Puts "held.bin" into `folder`.
void add_held_file(const QString& folder);

// Run options whose copies of files of exactly `gated_size` bytes wait at
// `gate`; every other copy goes through at once.
BackupRunOptions gated_run_options(const std::shared_ptr<CopyGate>& gate, std::uint64_t gated_size);

// `services` with every copy of "held.bin" waiting at `gate`.
BackupTabServices holding_at(BackupTabServices services, const std::shared_ptr<CopyGate>& gate);

// The size of "fails.bin", a file whose copy fails under
// `failing_run_options()` as a copy onto a failing drive does.
inline constexpr std::uint64_t kFailingFileSize = 1234;
// Puts "fails.bin" into `folder`.
void add_failing_file(const QString& folder);

// Run options whose copies of "fails.bin" fail; every other copy goes
// through.
BackupRunOptions failing_run_options();

struct BackupWorld {
    std::filesystem::path root;    // the scratch folder of the test
    std::filesystem::path backup;  // the backup root
    QStringList folders;           // source folders, each with files
    std::filesystem::path catalogue() const;
};

// Makes `folder_count` source folders "folder{i}", each holding "a{i}.txt"
// and "sub{i}/b.txt", and an empty backup root.
BackupWorld make_backup_world(int folder_count);

// Clears the settings store and writes source, backup and folder selection.
void configure_settings(const QString& source, const QString& backup,
                        const QStringList& folders = {});

// Runs the GUI thread's events, deferred deletes included, until `done()`
// is true; false when it still is not after `limit_ms`.
template <typename Predicate>
bool process_events_until(Predicate done, int limit_ms = 20000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limit_ms) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(2);
    }
    return true;
}

}  // namespace kestrova::test
