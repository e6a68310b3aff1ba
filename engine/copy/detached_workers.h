#pragma once

// Detached threads that are kept for the next task instead of being started
// for every one. A task never waits for another task: it runs on an idle
// thread when one is waiting, else on a new one. A thread that is stuck in
// a task (a copy blocked on a dead network drive) simply stays away; an idle
// thread ends by itself after a short wait, and none of them delays the
// program's exit.

#include <functional>

namespace kestrova {

// Runs `task` on a detached worker thread. Throws std::system_error when no
// thread could be started for it.
void run_detached(std::function<void()> task);

}  // namespace kestrova
