#pragma once

// A modification-time text ("YYYY-MM-DDTHH:MM:SS[.ffffff]", 26 characters at
// most) held in place rather than on the heap: a scan keeps one per file.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kestrova {

class ModifiedText {
public:
    static constexpr std::size_t kCapacity = 31;

    ModifiedText() = default;
    // A longer text is refused rather than cut: a cut text would compare
    // equal to another time's.
    ModifiedText(std::string_view text) {  // NOLINT(google-explicit-constructor)
        if (text.size() > kCapacity) {
            throw std::length_error("modification time text too long: " + std::string(text));
        }
        if (!text.empty()) {
            std::memcpy(chars_.data(), text.data(), text.size());
        }
        length_ = static_cast<std::uint8_t>(text.size());
    }
    ModifiedText(const char* text) : ModifiedText(std::string_view(text)) {}         // NOLINT
    ModifiedText(const std::string& text) : ModifiedText(std::string_view(text)) {}  // NOLINT

    std::string_view view() const { return {chars_.data(), length_}; }
    operator std::string() const { return std::string(view()); }  // NOLINT

    friend bool operator==(const ModifiedText& left, const ModifiedText& right) {
        return left.view() == right.view();
    }
    friend std::ostream& operator<<(std::ostream& out, const ModifiedText& text) {
        return out << text.view();
    }

private:
    std::array<char, kCapacity> chars_{};
    std::uint8_t length_ = 0;
};

}  // namespace kestrova
