#include "platform/path_text.h"

namespace kestrova::platform {

std::string path_to_utf8(const std::filesystem::path& path) {
    return path.native();
}

std::filesystem::path path_from_utf8(std::string_view text) {
    return std::filesystem::path(std::string(text));
}

std::string_view path_separators() {
    return "/";
}

}  // namespace kestrova::platform
