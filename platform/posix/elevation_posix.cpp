// The shell entries are the user's own files here, so every process counts
// as elevated and an "elevated" start is a plain detached start.

#include "platform/detached_program.h"
#include "platform/elevation.h"

namespace kestrova::platform {

bool process_is_elevated() {
    return true;
}

std::optional<std::string> start_elevated(const std::filesystem::path& executable,
                                          const std::vector<std::string>& arguments) {
    return start_detached(executable,
                          std::vector<std::filesystem::path>(arguments.begin(), arguments.end()));
}

}  // namespace kestrova::platform
