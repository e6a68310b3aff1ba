#include "platform/desktop.h"

namespace kestrova::platform {

Desktop this_desktop() {
    return Desktop::windows;
}

}  // namespace kestrova::platform
