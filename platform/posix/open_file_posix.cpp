// xdg-open hands the file to the desktop's default application.

#include "platform/detached_program.h"
#include "platform/open_file.h"

namespace kestrova::platform {

std::optional<std::string> open_with_default_application(const std::filesystem::path& file) {
    return start_detached("xdg-open", {file});
}

}  // namespace kestrova::platform
