#include "app/services/version.h"

#include <charconv>

namespace kestrova {

std::string get_version() {
    return std::string(VERSION);
}

std::array<int, 4> get_version_tuple(std::string_view version) {
    std::array<int, 4> parts{0, 0, 0, 0};
    size_t index = 0;
    while (index < parts.size()) {
        const size_t dot = version.find('.');
        const std::string_view piece = version.substr(0, dot);
        int value = 0;
        std::from_chars(piece.data(), piece.data() + piece.size(), value);
        parts[index++] = value;
        if (dot == std::string_view::npos) {
            break;
        }
        version.remove_prefix(dot + 1);
    }
    return parts;
}

}  // namespace kestrova
