#include "platform/desktop.h"

namespace kestrova::platform {

Desktop this_desktop() {
    return Desktop::linux_desktop;
}

}  // namespace kestrova::platform
