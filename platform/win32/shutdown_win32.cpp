// Built only on Windows.

#include "platform/shutdown.h"

namespace kestrova::platform {

ShutdownCommand system_shutdown_command() {
    // Shut down ("/s") with no delay ("/t 0"): the program's own countdown
    // has already run.
    return {"shutdown", {"/s", "/t", "0"}};
}

}  // namespace kestrova::platform
