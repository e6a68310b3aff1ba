#pragma once

// Replacing the running instance: a plain second launch ends the instance
// that runs and takes its place.

#include <chrono>
#include <filesystem>

#include "platform/single_instance.h"

namespace kestrova::platform {

// Terminates the running instance and returns how many processes were ended.
// On POSIX that is the process whose id the lock file records, and only when
// its executable's file name equals this program's: any other process, this
// one included, is left alone. It is killed (SIGKILL) and the call waits up
// to `wait_for_exit` for it to be gone. On Windows every other process with
// the image name "Kestrova.exe" is terminated. A process that cannot be
// ended is skipped.
int terminate_running_instance(
    const std::filesystem::path& runtime_folder,
    std::chrono::milliseconds wait_for_exit = std::chrono::milliseconds(3000));

// After the terminate: makes `claim` the running instance's mark, retrying
// for up to `wait` while the kernel releases the ended instance's lock. The
// claim stays `another_running` when the other instance is still there (for
// example one that runs under another executable name).
void take_over_instance(const std::filesystem::path& runtime_folder, InstanceClaim& claim,
                        std::chrono::milliseconds wait = std::chrono::milliseconds(3000));

}  // namespace kestrova::platform
