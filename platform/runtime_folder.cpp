/*
 * Joins a name to the folder; an absolute name would replace the folder.
 */
#include "platform/runtime_folder.h"

namespace kestrova::platform {

std::filesystem::path runtime_file(const std::filesystem::path& folder, std::string_view name) {
    return folder / std::filesystem::path(name);
}

}  // namespace kestrova::platform
