#pragma once

// What the Qt benchmark drivers share: a temporary world of their own, so
// that no driver touches the user's settings, dialogs that never block, and
// the timing of one step.

#include <stdlib.h>

#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "app/services/user_dialogs.h"

namespace kestrova::bench {

// Counts the message boxes instead of showing them.
class NoDialogs final : public UserDialogs {
public:
    QMessageBox::StandardButton message(QWidget*, const MessageRequest&) override {
        ++shown;
        return QMessageBox::Ok;
    }
    QString existing_directory(QWidget*, const QString&, const QString&) override { return {}; }
    QString open_file_name(QWidget*, const QString&, const QString&, const QString&) override {
        return {};
    }
    QString save_file_name(QWidget*, const QString&, const QString&, const QString&) override {
        return {};
    }
    std::optional<QString> text_input(QWidget*, const QString&, const QString&,
                                      const QString&) override {
        return std::nullopt;
    }
    int run_modal(QDialog&) override { return QDialog::Rejected; }

    int shown = 0;
};

// Points HOME, the XDG folders (the log's state folder among them), APPDATA
// and TMPDIR at a new temporary folder
// and returns it; the caller removes it at the end.
inline std::filesystem::path isolate() {
    char folder[] = "/tmp/kestrova-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                             "XDG_STATE_HOME", "XDG_RUNTIME_DIR", "APPDATA", "TMPDIR"}) {
        setenv(name, folder, 1);
    }
    setenv("KESTROVA_SHUTDOWN_COMMAND", "true", 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return folder;
}

inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Wall time of one step, in milliseconds.
template <typename Step>
double milliseconds(Step step) {
    QElapsedTimer timer;
    timer.start();
    step();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// Runs the event loop until it has nothing left to do (layout and paint of
// a shown window included).
inline void settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

// Runs the event loop until `done()` holds (a read on another thread has
// come back), then until it has nothing left to do.
template <typename Predicate>
void settle_until(Predicate done) {
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
    settle();
}

}  // namespace kestrova::bench
