#include "platform/path_text.h"

namespace kestrova::platform {

// std::filesystem's char8_t forms convert between UTF-8 and the native
// UTF-16; its plain char forms would use the ANSI code page.
std::string path_to_utf8(const std::filesystem::path& path) {
    const std::u8string utf8 = path.u8string();
    return std::string(utf8.begin(), utf8.end());
}

std::filesystem::path path_from_utf8(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string_view path_separators() {
    return "\\/";
}

}  // namespace kestrova::platform
