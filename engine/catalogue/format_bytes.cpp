#include "engine/catalogue/format_bytes.h"

#include <array>
#include <cstdio>

namespace kestrova {

std::string format_bytes(double bytes_size) {
    static constexpr std::array<const char*, 5> kUnits = {"B", "KB", "MB", "GB", "TB"};
    const auto written = [](double value, const char* unit) {
        char buffer[400];  // room for the largest double
        std::snprintf(buffer, sizeof buffer, "%.2f %s", value, unit);
        return std::string(buffer);
    };
    // Rounding happens only when the value is written, so 1,048,575 bytes
    // read "1024.00 KB" rather than "1.00 MB".
    double value = bytes_size;
    for (const char* unit : kUnits) {
        if (value < 1024.0) {
            return written(value, unit);
        }
        value /= 1024.0;
    }
    return written(value, "PB");
}

}  // namespace kestrova
