#pragma once

// Replacing the running instance: a plain second launch ends the instance
// that runs and takes its place.

#include <chrono>
#include <filesystem>

#include "platform/single_instance.h"

namespace kestrova::platform {

struct TerminateOutcome {
    int terminated = 0;           // 1 when the running instance was ended
    bool backup_running = false;  // left alone: its record says it runs a backup
};

// Terminates the running instance unless its record says that it runs a
// backup. That is the process whose id the lock file records, and only when
// its executable's file name equals this program's (on Windows letter case
// aside, and only a process of the current user): any other process, this
// one included, is left alone. It is killed (SIGKILL; TerminateProcess on
// Windows) and the call waits up to `wait_for_exit` for it to be gone; one
// that is still there then is not counted. A process that cannot be ended
// is skipped. The record is read again just before the kill, with the
// process pinned, so that a backup started meanwhile still counts.
TerminateOutcome end_running_instance(
    const std::filesystem::path& runtime_folder,
    std::chrono::milliseconds wait_for_exit = std::chrono::milliseconds(3000));

// end_running_instance's count alone.
int terminate_running_instance(
    const std::filesystem::path& runtime_folder,
    std::chrono::milliseconds wait_for_exit = std::chrono::milliseconds(3000));

// A plain second launch's take-over: terminates the holder of the instance
// lock and takes the lock in its place, then returns how many processes it
// terminated. From the moment this launch has the lock it keeps it: the pause
// that follows a replacement and the start-up after it run with the lock
// held, so a launch that comes meanwhile finds this one as the instance to
// replace and never a free lock that it could take beside it.
//
// It keeps trying while it makes progress: another launch may take the lock
// the moment the old holder ends, and is then replaced in turn, so of any
// number of quick plain launches exactly one is left holding the lock. It
// gives up when `patience` passes with the lock busy and nothing terminated
// (for example the holder runs under another executable name); `claim` then
// stays `another_running`. A holder whose record says that it runs a backup
// is never ended: the call returns at once with `claim.holder_backing_up`.
int replace_running_instance(const std::filesystem::path& runtime_folder, InstanceClaim& claim,
                             std::chrono::milliseconds patience = std::chrono::milliseconds(3000));

}  // namespace kestrova::platform
