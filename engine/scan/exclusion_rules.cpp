#include "engine/scan/exclusion_rules.h"

#include <algorithm>

namespace kestrova {
namespace {

// Bytes that are not part of a valid UTF-8 sequence become characters of
// their own in the surrogate block, which valid UTF-8 never yields, so they
// match only themselves (or "?", "*" and negated sets).
constexpr char32_t kStrayByteBase = 0xDC00;

constexpr std::array<std::string_view, 9> kCloudFolderNames = {
    "mega",     "pcloud",   "dropbox",      "onedrive",    "tresorit",
    "box sync", "sync.com", "google drive", "icloud drive"};

char32_t fold_case(char32_t character) {
    // ASCII letters only: extensions and the built-in names are ASCII, and a
    // locale-free rule keeps the result the same on every machine.
    if (character >= U'A' && character <= U'Z') {
        return character + (U'a' - U'A');
    }
    return character;
}

char fold_ascii(char byte) {
    return (byte >= 'A' && byte <= 'Z') ? static_cast<char>(byte + ('a' - 'A')) : byte;
}

// Byte-wise equality with ASCII letters folded. `folded` is already folded.
bool equal_folded_ascii(std::string_view text, std::string_view folded) {
    if (text.size() != folded.size()) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (fold_ascii(text[i]) != folded[i]) {
            return false;
        }
    }
    return true;
}

// Decodes one UTF-8 sequence at `position`, or one stray byte.
char32_t next_character(std::string_view text, std::size_t& position) {
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byte(position);
    if (lead < 0x80) {
        ++position;
        return lead;
    }
    std::size_t length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1F;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0F;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07;
        minimum = 0x10000;
    }
    bool valid = length != 0 && position + length <= text.size();
    for (std::size_t i = 1; valid && i < length; ++i) {
        const unsigned char continuation = byte(position + i);
        valid = (continuation & 0xC0) == 0x80;
        value = (value << 6) | (continuation & 0x3F);
    }
    valid = valid && value >= minimum && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF);
    if (!valid) {
        ++position;
        return kStrayByteBase + lead;
    }
    position += length;
    return value;
}

}  // namespace

std::u32string WildcardPattern::fold_name(std::string_view name) {
    std::u32string folded;
    folded.reserve(name.size());
    for (std::size_t position = 0; position < name.size();) {
        folded.push_back(fold_case(next_character(name, position)));
    }
    return folded;
}

WildcardPattern::WildcardPattern(std::string_view pattern) {
    const std::u32string text = fold_name(pattern);
    const std::size_t size = text.size();
    for (std::size_t i = 0; i < size;) {
        const char32_t c = text[i];
        if (c == U'*') {
            // Consecutive stars mean the same as one.
            if (tokens_.empty() || tokens_.back().kind != TokenKind::any_run) {
                tokens_.push_back({TokenKind::any_run, 0, false, {}});
            }
            ++i;
        } else if (c == U'?') {
            tokens_.push_back({TokenKind::any_one, 0, false, {}});
            ++i;
        } else if (c == U'[') {
            // Find the closing bracket; a "]" right after "[" or "[!" belongs
            // to the set.
            std::size_t j = i + 1;
            if (j < size && text[j] == U'!') {
                ++j;
            }
            if (j < size && text[j] == U']') {
                ++j;
            }
            while (j < size && text[j] != U']') {
                ++j;
            }
            if (j >= size) {
                tokens_.push_back({TokenKind::literal, U'[', false, {}});
                ++i;
                continue;
            }
            Token token{TokenKind::set, 0, false, {}};
            std::size_t k = i + 1;
            if (text[k] == U'!') {
                token.negated = true;
                ++k;
            }
            while (k < j) {
                const char32_t low = text[k];
                if (k + 2 < j && text[k + 1] == U'-') {
                    const char32_t high = text[k + 2];
                    if (low <= high) {  // a reversed range holds nothing
                        token.ranges.emplace_back(low, high);
                    }
                    k += 3;
                } else {
                    token.ranges.emplace_back(low, low);
                    ++k;
                }
            }
            tokens_.push_back(std::move(token));
            i = j + 1;
        } else {
            tokens_.push_back({TokenKind::literal, c, false, {}});
            ++i;
        }
    }

    const bool leading_star = !tokens_.empty() && tokens_.front().kind == TokenKind::any_run;
    const auto ascii_literal = [](const Token& token) {
        return token.kind == TokenKind::literal && token.character < 0x80;
    };
    if (std::all_of(tokens_.begin() + (leading_star ? 1 : 0), tokens_.end(), ascii_literal)) {
        shape_ = leading_star ? Shape::fixed_ending : Shape::fixed_name;
        for (std::size_t t = leading_star ? 1 : 0; t < tokens_.size(); ++t) {
            fixed_text_.push_back(static_cast<char>(tokens_[t].character));
        }
    }
}

bool WildcardPattern::token_matches(const Token& token, char32_t character) {
    switch (token.kind) {
        case TokenKind::literal:
            return token.character == character;
        case TokenKind::any_one:
            return true;
        case TokenKind::set: {
            const bool inside =
                std::any_of(token.ranges.begin(), token.ranges.end(), [&](const auto& range) {
                    return character >= range.first && character <= range.second;
                });
            return inside != token.negated;
        }
        case TokenKind::any_run:
            break;
    }
    return false;
}

template <typename CharacterAt>
bool WildcardPattern::match_tokens(std::size_t length, CharacterAt character_at) const {
    // Greedy matching with a single backtrack point at the latest star: every
    // other token consumes exactly one character, so this is exact.
    std::size_t t = 0;
    std::size_t n = 0;
    std::size_t star_token = tokens_.size();
    std::size_t star_name = 0;
    while (n < length) {
        if (t < tokens_.size() && tokens_[t].kind == TokenKind::any_run) {
            star_token = t++;
            star_name = n;
        } else if (t < tokens_.size() && token_matches(tokens_[t], character_at(n))) {
            ++t;
            ++n;
        } else if (star_token != tokens_.size()) {
            t = star_token + 1;
            n = ++star_name;
        } else {
            return false;
        }
    }
    while (t < tokens_.size() && tokens_[t].kind == TokenKind::any_run) {
        ++t;
    }
    return t == tokens_.size();
}

bool WildcardPattern::matches(std::string_view name) const {
    return is_ascii(name) ? matches_ascii(name) : matches_folded(fold_name(name));
}

bool WildcardPattern::matches_folded(std::u32string_view name) const {
    return match_tokens(name.size(), [&](std::size_t n) { return name[n]; });
}

bool WildcardPattern::matches_ascii(std::string_view name) const {
    switch (shape_) {
        case Shape::fixed_name:
            return equal_folded_ascii(name, fixed_text_);
        case Shape::fixed_ending:
            return name.size() >= fixed_text_.size() &&
                   equal_folded_ascii(name.substr(name.size() - fixed_text_.size()), fixed_text_);
        case Shape::general:
            break;
    }
    return match_tokens(name.size(), [&](std::size_t n) {
        return static_cast<char32_t>(static_cast<unsigned char>(fold_ascii(name[n])));
    });
}

bool wildcard_match(std::string_view pattern, std::string_view name) {
    return WildcardPattern(pattern).matches(name);
}

std::string_view last_extension(std::string_view name) {
    const std::size_t point = name.rfind('.');
    if (point == std::string_view::npos || point == 0) {
        return {};
    }
    return name.substr(point);
}

bool is_ascii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char byte) { return static_cast<unsigned char>(byte) < 0x80; });
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    // Folding touches ASCII letters only, and an ASCII byte is always a
    // character of its own, never part of a longer sequence. So two texts
    // decode to the same folded characters exactly when their bytes are equal
    // after folding ASCII letters, and no decoding is needed.
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (fold_ascii(a[i]) != fold_ascii(b[i])) {
            return false;
        }
    }
    return true;
}

bool extension_or_name_in(const std::vector<std::string>& patterns, std::string_view file_name,
                          std::string_view extension) {
    for (const std::string& pattern : patterns) {
        const std::string_view text(pattern);
        if (text.starts_with("*.")) {
            if (!extension.empty() && equal_ignoring_case(text.substr(1), extension)) {
                return true;
            }
        } else if (equal_ignoring_case(text, file_name)) {
            return true;
        }
    }
    return false;
}

bool exceeds_size_limit(std::int64_t size, std::optional<std::int64_t> limit_mb) {
    if (!limit_mb) {
        return false;
    }
    constexpr std::int64_t kBytesPerMb = 1'048'576;
    // size / 2^20 > limit, in integers: compare the whole megabytes first and
    // let any remainder tip an exact tie.
    const std::int64_t whole = size / kBytesPerMb;
    const std::int64_t remainder = size % kBytesPerMb;
    return whole > *limit_mb || (whole == *limit_mb && remainder > 0);
}

bool is_cloud_folder_name(std::string_view name) {
    // The known names are lower case, so folding the folder's name is enough.
    return std::any_of(kCloudFolderNames.begin(), kCloudFolderNames.end(),
                       [&](std::string_view cloud) { return equal_folded_ascii(name, cloud); });
}

ExclusionRules ExclusionRules::with_builtins(const std::vector<std::string>& extra_patterns) {
    std::vector<std::string> patterns(kBuiltinExcludePatterns.begin(),
                                      kBuiltinExcludePatterns.end());
    patterns.insert(patterns.end(), extra_patterns.begin(), extra_patterns.end());
    return ExclusionRules(std::move(patterns));
}

ExclusionRules::ExclusionRules(std::vector<std::string> patterns) : patterns_(std::move(patterns)) {
    compiled_.reserve(patterns_.size());
    for (const std::string& pattern : patterns_) {
        compiled_.emplace_back(pattern);
    }
}

bool ExclusionRules::name_matches(std::string_view name) const {
    if (compiled_.empty()) {
        return false;
    }
    // Nearly every name is plain ASCII and is matched as it stands; any
    // other name is decoded once for all patterns.
    if (is_ascii(name)) {
        return std::any_of(compiled_.begin(), compiled_.end(), [&](const WildcardPattern& pattern) {
            return pattern.matches_ascii(name);
        });
    }
    const std::u32string folded = WildcardPattern::fold_name(name);
    return std::any_of(compiled_.begin(), compiled_.end(), [&](const WildcardPattern& pattern) {
        return pattern.matches_folded(folded);
    });
}

bool ExclusionRules::extension_or_name_excludes(std::string_view file_name) const {
    return extension_or_name_in(patterns_, file_name, last_extension(file_name));
}

}  // namespace kestrova
