#pragma once

// Random letters and digits for the names of new temporary files and
// folders; creation still refuses a name that exists, so a clash only costs
// another try.

#include <cstddef>
#include <iterator>
#include <random>
#include <string>

namespace kestrova::platform::win32 {

inline std::wstring random_name_suffix(std::size_t length) {
    static constexpr wchar_t kCharacters[] =
        L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, std::size(kCharacters) - 2);
    std::wstring suffix(length, L'a');
    for (auto& character : suffix) {
        character = kCharacters[pick(generator)];
    }
    return suffix;
}

}  // namespace kestrova::platform::win32
