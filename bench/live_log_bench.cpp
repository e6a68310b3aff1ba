// Feeds the Backup tab's live-log handlers the messages of a 100,000-file
// run through queued signals from another thread, as fast as that thread
// can send them (a worst case: a real run is slower), and measures the GUI
// thread's busy time and its longest stall, from the gaps between the ticks
// of a 5 ms timer. See bench/README.md.

#include <stdlib.h>
#include <time.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "bench/bench_support.h"
#include "engine/progress_markers.h"
#include "tabs/backup_tab.h"
#include "tabs/backup_worker.h"
#include "tabs/live_log.h"
#include "tabs/worker_relay.h"

namespace {

constexpr int kFiles = 100000;
constexpr int kIndexingEvery = 100;
constexpr int kHeartbeatMs = 5;

// "{marker}{counts}:{percent}" and "{counts}|||{current}|||{total}".
QString progress_line_pattern(std::string_view marker) {
    return QString::fromLatin1(marker) + QStringLiteral("%1:%2");
}
QString status_pattern() {
    const QString separator = QString::fromLatin1(kestrova::progress::kStatusSeparator);
    return QStringLiteral("%1") + separator + QStringLiteral("%2") + separator +
           QStringLiteral("%3");
}

// Counts the CPU time of the calling thread alone, so it must be called on the GUI thread to leave
// the worker's sending out. 2 s and 500,000,000 ns give 2500 ms.
double thread_cpu_ms() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// A worker whose run sends what the engine's messages of a 100,000-file run
// become on their way out, and no engine.
class FloodWorker final : public kestrova::BackupWorker {
public:
    FloodWorker() : BackupWorker({}, {}, false) {}

protected:
    void run() override {
        for (const char* line : {"Initializing backup engine...", "Scanning source directory...",
                                 "Found 100000 files in source", "Copying changed files..."}) {
            emit progress(QString::fromLatin1(line));
        }
        const QString copy_line = progress_line_pattern(kestrova::progress::kCopyMarker);
        const QString index_line = progress_line_pattern(kestrova::progress::kIndexMarker);
        const QString status = status_pattern();
        for (int i = 1; i <= kFiles; ++i) {
            const QString path =
                QStringLiteral("projects/part%1/src/file%2.cpp").arg(i / 500).arg(i);
            emit file_progress(path, 100);
            const QString counts = QStringLiteral("%1/%2").arg(i).arg(kFiles);
            const int percent = i * 100 / kFiles;
            emit progress(copy_line.arg(counts).arg(percent));
            emit progress_percent(
                percent, QStringLiteral("Copying files: ") + status.arg(counts).arg(i).arg(kFiles));
        }
        for (int i = kIndexingEvery; i <= kFiles; i += kIndexingEvery) {
            const QString counts = QStringLiteral("%1/%2").arg(i).arg(kFiles);
            const int percent = i * 100 / kFiles;
            emit progress(index_line.arg(counts).arg(percent));
            emit progress_percent(percent, QStringLiteral("Indexing files: ") +
                                               status.arg(counts).arg(i).arg(kFiles));
        }
        emit finished(true, QStringLiteral("All folders backed up successfully!"));
    }
};

}  // namespace

int run();

int main(int argc, char** argv) {
    const std::filesystem::path world = kestrova::bench::isolate();
    int status = 0;
    {
        // The inner scope destroys the application before the folder its settings and caches point
        // to is deleted.
        const QApplication application(argc, argv);
        status = run();
    }
    std::error_code ignored;
    // With an error code, a failed removal does not throw, and the exit status stays that of the
    // run.
    std::filesystem::remove_all(world, ignored);
    return status;
}

int run() {
    QCoreApplication::setOrganizationName("Kestrova");
    QCoreApplication::setApplicationName("Kestrova");

    const auto dialogs = std::make_shared<kestrova::bench::NoDialogs>();
    kestrova::BackupTabServices services;
    services.dialogs = dialogs;
    kestrova::BackupTab tab(nullptr, services);
    tab.resize(1000, 700);
    tab.show();
    QCoreApplication::processEvents();

    QElapsedTimer clock;
    qint64 last_beat = 0;
    qint64 longest_gap = 0;
    QTimer heartbeat;
    heartbeat.setInterval(kHeartbeatMs);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest_gap = std::max(longest_gap, now - last_beat);
        last_beat = now;
    });

    FloodWorker worker;
    const auto relay = kestrova::WorkerRelay::connect(&worker, &tab);

    double cpu_start = 0;
    double busy_ms = 0;
    qint64 handled_ns = 0;
    // The relay hands over `finished` last, after every line.
    QTimer done_check;
    done_check.setInterval(1);
    QObject::connect(&done_check, &QTimer::timeout, [&] {
        if (dialogs->shown == 0) {
            return;
        }
        done_check.stop();
        tab.live_log()->flush();
        QCoreApplication::processEvents();
        handled_ns = clock.nsecsElapsed();
        busy_ms = thread_cpu_ms() - cpu_start;
        QCoreApplication::quit();
    });

    QTimer::singleShot(0, [&] {
        cpu_start = thread_cpu_ms();
        clock.start();
        last_beat = 0;
        heartbeat.start();
        done_check.start();
        worker.start();
    });
    QApplication::exec();
    worker.wait();

    const int lines = tab.live_log()->document()->blockCount();
    std::printf("live log: %d files; %d lines, %d bar updates, %d file updates\n", kFiles,
                4 + kFiles + kFiles / kIndexingEvery, kFiles + kFiles / kIndexingEvery, kFiles);
    std::printf("  until the last message was shown: %.0f ms\n", handled_ns / 1e6);
    std::printf("  GUI thread busy (CPU time):        %.0f ms\n", busy_ms);
    std::printf("  longest event-loop stall:          %.1f ms (heartbeat every %d ms)\n",
                longest_gap / 1e6, kHeartbeatMs);
    // Every other line stays; each stretch of progress lines is one line.
    std::printf("  lines kept in the live log:        %d\n", lines);
    return 0;
}
