#include "platform/mirror_tool.h"

namespace kestrova::platform {

bool mirror_tool_exists() {
    return true;
}

}  // namespace kestrova::platform
