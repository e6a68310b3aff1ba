#include "platform/local_time.h"

namespace kestrova::platform {

bool local_time(std::time_t instant, std::tm& local) {
    return ::localtime_s(&local, &instant) == 0;
}

}  // namespace kestrova::platform
