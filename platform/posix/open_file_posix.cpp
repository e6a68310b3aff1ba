// xdg-open hands the file to the desktop's default application.

#include "platform/detached_program.h"
#include "platform/open_file.h"

namespace kestrova::platform {

std::optional<std::string> open_with_default_application(const std::filesystem::path& file) {
    return start_detached("xdg-open", {file});
}

std::optional<std::string> open_web_address(std::string_view address) {
    return start_detached("xdg-open", {std::filesystem::path(std::string(address))});
}

}  // namespace kestrova::platform
