#include "engine/run/task_progress.h"

#include <algorithm>
#include <cmath>

namespace kestrova {

std::string remaining_text(double seconds) {
    const auto whole = static_cast<long long>(std::ceil(seconds));
    if (whole < 60) {
        return "about " + std::to_string(std::max(whole, 1LL)) + " s left";
    }
    const long long minutes = (whole + 30) / 60;
    if (minutes < 60) {
        return "about " + std::to_string(minutes) + " min left";
    }
    return "about " + std::to_string(minutes / 60) + " h " + std::to_string(minutes % 60) +
           " min left";
}

}  // namespace kestrova
