#include "platform/drive_encryption.h"

namespace kestrova::platform {

bool drive_encryption_tool_exists() {
    return false;
}

}  // namespace kestrova::platform
