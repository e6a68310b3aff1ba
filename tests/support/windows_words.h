#pragma once

// The words by which a text names Windows or one of its parts: no text of
// another desktop's table may use them (platform/desktop.h).

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::test {

inline constexpr std::array<std::string_view, 15> kWindowsWords = {
    "Windows",       "C:",       "E:\\",       "G:\\",     ".exe",     "Explorer",
    "SmartScreen",   "Win+X",    "Start Menu", "registry", "Registry", "administrator",
    "Administrator", "robocopy", "Junction",
};

// The Windows words in `text`, in the order of kWindowsWords.
inline std::vector<std::string> windows_words_in(std::string_view text) {
    std::vector<std::string> found;
    for (const std::string_view word : kWindowsWords) {
        if (text.find(word) != std::string_view::npos) {
            found.emplace_back(word);
        }
    }
    return found;
}

}  // namespace kestrova::test
