#include "platform/drive_encryption.h"

namespace kestrova::platform {

bool drive_encryption_tool_exists() {
    return true;
}

}  // namespace kestrova::platform
