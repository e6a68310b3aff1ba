#pragma once

// The progress of a long task over the stored copies as the GUI shows it:
// files and bytes done, and the time left once the pace tells it.

#include <QElapsedTimer>
#include <QString>

#include "engine/run/task_progress.h"

namespace kestrova {

// "120 of 5000 files, 1.20 GB of 3.40 GB read, about 2 min left"; `verb`
// says what is done with the bytes ("read", "restored").
QString task_progress_text(const TaskProgress& progress, const QString& verb,
                           double seconds_elapsed);

// The bytes done in thousandths of the total, for a bar of 0 to 1000
// (the byte counts do not fit an int); 1000 when there is nothing to do.
int bytes_per_mille(const TaskProgress& progress);

// The time a task has been running, started with it.
class TaskClock {
public:
    TaskClock() { timer_.start(); }
    double seconds() const { return static_cast<double>(timer_.elapsed()) / 1000.0; }

private:
    QElapsedTimer timer_;
};

}  // namespace kestrova
