/*
 * Names the POSIX power-off command, with program and argument kept apart.
 */
#include "platform/shutdown.h"

namespace kestrova::platform {

ShutdownCommand system_shutdown_command() {
    return {"systemctl", {"poweroff"}};
}

}  // namespace kestrova::platform
