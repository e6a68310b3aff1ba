/*
 * Reads an environment variable, treating empty like unset, and returns a copy independent of
 * getenv's storage.
 */
#include "platform/standard_folders.h"

#include <cstdlib>

namespace kestrova::platform {

std::optional<std::string> environment_value(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') {
        return std::nullopt;
    }
    return std::string(value);
}

}  // namespace kestrova::platform
