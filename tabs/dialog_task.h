#pragma once

// A long task that its window waits for (rebuilding the catalogue,
// restoring a folder): the task on a TaskWorker, its progress in a
// TaskProgressDialog over the window, whose Cancel asks the task to stop.

#include <QString>
#include <functional>

#include "tabs/task_worker.h"

class QObject;
class QWidget;

namespace kestrova {

// Starts `task` with its progress dialog over `window`. Once the task has
// ended, the dialog closes and `on_end` runs on the GUI thread with what
// the task threw (empty when it returned). The run belongs to `window` and
// deletes itself after `on_end`; a run that goes with its window before
// cancels the task and waits for it. `verb` names what happens to the bytes
// ("read", "restored").
QObject* run_with_progress_dialog(QWidget* window, const QString& title, const QString& activity,
                                  const QString& verb, TaskWorker::Task task,
                                  std::function<void(const QString& failure)> on_end);

}  // namespace kestrova
