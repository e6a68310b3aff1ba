#include "platform/copy_stall_limit.h"

namespace kestrova::platform {

double default_copy_stall_seconds() {
    return 120.0;
}

}  // namespace kestrova::platform
