#include "engine/run/name_case.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string_view>
#include <system_error>

#include "platform/path_text.h"

namespace kestrova {

namespace {

// The probe file's name, followed by a number of this process.
constexpr std::string_view kProbePrefix = ".kestrova-case-probe-";

// The code point starting at `text[at]` and its length in bytes; none for a
// byte that does not start a valid sequence of two or three bytes (longer
// sequences hold no letters that are folded here).
struct CodePoint {
    char32_t value = 0;
    std::size_t length = 0;
};

// Needs at < text.size(), as the lead byte is read unchecked. Bytes C3 89 give (3 << 6) | 9 =
// U+00C9.
std::optional<CodePoint> decode(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const auto continuation = [&](std::size_t i) {
        return at + i < text.size() && (byte(i) & 0xC0) == 0x80;
    };
    const unsigned char lead = byte(0);
    // Leads C0 and C1 could only spell ASCII in two bytes, so they are refused.
    if ((lead & 0xE0) == 0xC0 && lead >= 0xC2 && continuation(1)) {
        return CodePoint{static_cast<char32_t>(((lead & 0x1F) << 6) | (byte(1) & 0x3F)), 2};
    }
    if ((lead & 0xF0) == 0xE0 && continuation(1) && continuation(2)) {
        const char32_t value = static_cast<char32_t>(((lead & 0x0F) << 12) |
                                                     ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F));
        // Refuses overlong forms and surrogates, so whatever is decoded encodes back to the same
        // bytes.
        if (value >= 0x800 && (value < 0xD800 || value > 0xDFFF)) {
            return CodePoint{value, 3};
        }
    }
    return std::nullopt;
}

char32_t lower(char32_t c) {
    // Skips U+00D7, the multiplication sign, and U+03A2, which is unassigned.
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3AB && c != 0x3A2) ||
        (c >= 0x410 && c <= 0x42F)) {
        return c + 0x20;
    }
    if (c >= 0x400 && c <= 0x40F) {
        return c + 0x50;
    }
    // Latin Extended-A pairs its letters upper then lower, with the pairs
    // shifted by one from U+0139 to U+0148 and from U+0179 to U+017E.
    const bool odd_pairs = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 &&
        c != 0x178 && c != 0x17F) {
        // The upper letter is odd in the shifted runs and even elsewhere: U+0139 becomes U+013A,
        // U+0100 becomes U+0101.
        if (odd_pairs ? (c % 2 == 1) : (c % 2 == 0)) {
            return c + 1;
        }
    }
    return c;
}

// Writes two or three bytes only, so c must be at least 0x80; fold_name_case handles ASCII before
// coming here.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        return;
    }
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
}

}  // namespace

std::string fold_name_case(std::string_view text) {
    std::string folded;
    folded.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const auto c = static_cast<unsigned char>(text[at]);
        if (c < 0x80) {
            folded.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c));
            ++at;
            continue;
        }
        if (const auto point = decode(text, at)) {
            append_utf8(folded, lower(point->value));
            at += point->length;
            continue;
        }
        // Stepping a single byte lets decoding resume right after a bad one. Four-byte sequences
        // also pass through here unchanged, byte by byte.
        folded.push_back(text[at]);
        ++at;
    }
    return folded;
}

bool folder_ignores_case(const std::filesystem::path& folder) {
    static std::atomic<std::uint64_t> probes{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    const std::string number = std::to_string(stamp) + "-" + std::to_string(probes.fetch_add(1));
    const std::filesystem::path probe = folder / (std::string(kProbePrefix) + number);
    {
        std::ofstream file(probe, std::ios::binary | std::ios::trunc);
        if (!file) {
            return true;
        }
    }
    std::error_code error;
    const bool found = std::filesystem::exists(
        folder / platform::path_from_utf8(".KESTROVA-CASE-PROBE-" + number), error);
    std::filesystem::remove(probe, error);
    return found;
}

bool is_case_probe_name(std::string_view name) {
    if (!name.starts_with(kProbePrefix)) {
        return false;
    }
    const std::string_view number = name.substr(kProbePrefix.size());
    const auto dash = number.find('-');
    const auto digits = [](std::string_view part) {
        return !part.empty() && part.find_first_not_of("0123456789") == std::string_view::npos;
    };
    return dash != std::string_view::npos && digits(number.substr(0, dash)) &&
           digits(number.substr(dash + 1));
}

bool spelled_as_on_disk(const std::filesystem::path& base, const std::filesystem::path& below) {
    std::filesystem::path folder = base;
    for (const auto& name : below) {
        bool found = false;
        std::error_code error;
        for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
             it.increment(error)) {
            if (it->path().filename() == name) {
                found = true;
                break;
            }
        }
        if (!found) {
            return false;
        }
        folder /= name;
    }
    return true;
}

}  // namespace kestrova
